#pragma once
// The study document of the data folder ("00000012.study", root "ergoStudy"):
// the study's fields as the study list keeps them and, once the study has an
// object, its own copy of the protocol as it was run, its risk factors and
// every named result. It is written whole at every save of the study, and the
// study list can always be rebuilt from these documents.
//
// A save that fails leaves the old document as it was; the study is then
// written beside it as plain text ("<path>.raw") so nothing of it is lost, and
// the failure is traced and answered. A document cut off inside the values of
// its last value array (as a write stopped short leaves it) is mended in
// memory and written back only when the mended text parses; any other damage
// leaves the file byte for byte as it was.

#include <optional>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "platform/XmlFile.h"
#include "study/ErgoRecords.h"

class TErgoStudy;
class TResult;

// Where a study document that a crash cut short ends: its length in bytes, and
// the value array whose values the cut fell in. Every result after it is lost.
struct StudyDocumentCut {
    std::size_t length = 0;
    std::string resultName;
};

class StudyDocument {
public:
    // Value arrays read from a document take their "count" up to this many
    // elements, and no more than the values written beyond it.
    static constexpr int MAX_VALUE_ARRAY_COUNT = 1000000;

    // The root with "version" "1" and the record's study fields; with a study
    // also "protocol", "riskFactorTable" and "resultSet", one element per
    // result of a stored kind, in name order. With verbatim, the texts of the
    // results' number lists are given there instead of in the document, for
    // xmlFileBytes; they stay valid until the next document is built on this
    // thread.
    static void buildStudyDocument(tinyxml2::XMLDocument& document, const Ergo::StudyData& record, TErgoStudy* study,
                                   XmlVerbatimTexts* verbatim = nullptr);
    // Saves that document over path. False when it could not be written:
    // traced, the old file intact, the write's reason in failure when one is
    // given and, when a study is given, the dump made; a dump written is
    // named in failure on a line of its own after the reason.
    static bool writeStudyFile(const std::string& path, const Ergo::StudyData& record, TErgoStudy* study,
                               std::string* failure = nullptr);

    // Reads the document's protocol, risk factors (appended) and results into
    // the study; a part the document lacks stays as it is, and a result whose
    // name the set does not hold is skipped. A document cut inside its last
    // values is mended in memory, as loadStudyFile mends it, and where it was
    // cut goes to cut when one is given; the file stays as it is. False,
    // traced, when the document cannot be read (what was read until then
    // stays) or no study is given.
    static bool readStudyXml(const std::string& path, TErgoStudy* study,
                             std::optional<StudyDocumentCut>* cut = nullptr);
    // Reads the document's study fields into out, with patientId = id. False,
    // traced, out then partly unchanged, when there is no readable document.
    static bool loadStudyFile(const std::string& path, Ergo::StudyData& out);
    // The bytes of a document that does not parse, with the closing tags of a
    // document cut inside its last values appended, parsed into document.
    // False when the mended text does not parse either or holds no study.
    static bool mendCutStudy(const std::string& bytes, tinyxml2::XMLDocument& document);

    // The records of the study documents ("%08d.study") of the data folder, in
    // ascending name order; a document that cannot be read is left out, and
    // each record is numbered as its file. Throws Exception when the folder
    // cannot be listed.
    static std::vector<Ergo::StudyData> studiesFromStudyFiles(const std::string& dataFolder);

    // The element of the result's kind ("valueResult", "valueArrayResult",
    // "eventResult", "eventListResult", "trendResult"); null for any other.
    static const char* resultElementName(const TResult& result);
    // Fills element, already named, with the result's numbers ("%g"), the
    // number lists' texts given in verbatim when it is given.
    static void writeResultSet(tinyxml2::XMLElement* element, const TResult& result,
                               XmlVerbatimTexts* verbatim = nullptr);
    // Fills the result from an element of its kind; nothing for an element of
    // another kind. Value arrays are replaced; events and trend points are
    // appended.
    static void readResultSet(const tinyxml2::XMLElement* element, TResult& result);
};
