/*
 * Turns a study into an XML document with the root "ergoStudy" and reads it back. Writing goes
 * from the record's fields through protocol, risk factors and results to a file, and falls back to
 * a plain text dump when the save fails. Both ways of reading, the whole study into an existing
 * object or only its record, go through one loader that can mend a document cut off inside its
 * last value array. Long number lists may travel beside the document instead of in it: a map from
 * text nodes to their texts is filled while the tree is built and handed over when it is saved, so
 * tree and map belong together.
 */
#include "storage/StudyDocument.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>

#include "classification/analyses/EventList.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "platform/XmlFile.h"
#include "signal/results/Event.h"
#include "signal/results/Trend.h"
#include "signal/results/Value.h"
#include "storage/NumberListTexts.h"
#include "storage/ProtocolTable.h"
#include "storage/ReferenceTables.h"
#include "storage/StudyFileNames.h"
#include "storage/StudyPatientLists.h"
#include "storage/StudyTextDump.h"
#include "storage/TableDocument.h"
#include "storage/XmlHelpers.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/ValueArray.h"
#include "trace/Traza.h"

namespace {

// What a write stopped inside the values of the last value array lacks.
constexpr const char* kRepairSuffix = "</values></valueArrayResult></resultSet></ergoStudy>";

// Indexed by the result's kind code.
constexpr std::array<const char*, 5> kResultElements{"valueResult", "valueArrayResult", "eventResult",
                                                     "eventListResult", "trendResult"};
// The table above is looked up by these codes both when an element is named and when it is read.
// Renumbering a kind without moving its name would file results under the wrong element, so the
// build stops here instead.
static_assert(TResult::kValueKind == 0 && TResult::kValueArrayKind == 1 && TResult::kEventKind == 2 &&
              TResult::kEventListKind == 3 && TResult::kTrendKind == 4);

void trace(const std::string& text)
{
    Traza::instancia()->imprimir(0, text);
}

// Formats the number through numbertext instead of the XML library's own overload for doubles;
// numberAttribute reads such texts back with decimalValue.
void setNumberAttribute(tinyxml2::XMLElement* element, const char* name, double value)
{
    element->SetAttribute(name, numbertext::formatG(value).c_str());
}

// Per thread: a study may be saved from any thread, and texts of its own need no lock.
NumberListTexts& numberListTexts()
{
    // Lives as long as its thread, so texts built for one save are still there at the next one on
    // the same thread. That is why they are asked for by key and edition.
    thread_local NumberListTexts texts;
    return texts;
}

// Adds the child holding count numbers to the result's element, whose "name"
// keeps its text apart from those of the document's other results; with
// verbatim, the text is given there, for the file, and the child's own stays
// empty. edition is the list's ListEdition, 0 for a list that keeps none.
template <class NumberAt>
void addNumberList(tinyxml2::XMLElement* element, const char* name, int count, NumberAt numberAt, std::uint64_t edition,
                   XmlVerbatimTexts* verbatim)
{
    // Two lists of one result differ in the part after the slash: a trend named "A" uses the keys
    // "A/timestamps" and "A/values". An element without a name contributes an empty first part.
    const char* resultName = element->Attribute("name");
    const std::string key = std::string(resultName != nullptr ? resultName : "") + '/' + name;
    const std::vector<std::string_view>& pieces = numberListTexts().text(key, count, numberAt, edition);
    // Without a map the document must be complete by itself, so the pieces are joined into the
    // child's own text.
    if (verbatim == nullptr) {
        addXmlTextElement(element, name, NumberListTexts::joined(pieces));
        return;
    }
    // The empty text still has to produce a text node, because that node's address is the key
    // under which the saver finds the pieces. The key is good only while the document that owns
    // the node exists.
    const tinyxml2::XMLElement* child = addXmlTextElement(element, name, "");
    verbatim->emplace(child->FirstChild()->ToText(), pieces);
}

// A missing attribute reads as 0, so an absent number cannot be told from a written zero.
double numberAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text != nullptr ? numbertext::decimalValue(text) : 0.0;
}

// The element's "count"; a negative or missing one is 0.
int countAttribute(const tinyxml2::XMLElement* element)
{
    const char* text = element->Attribute("count");
    return text != nullptr ? std::max(numbertext::leadingInteger(text), 0) : 0;
}

// At most maxCount numbers of the child's text.
std::vector<double> childNumbers(const tinyxml2::XMLElement* element, const char* name, std::size_t maxCount)
{
    // The narrowing cast fits because callers pass either a count that was an int or the size of a
    // list already limited by one.
    return parseNumberList(getXmlChildText(element, name), static_cast<int>(maxCount));
}

// The count is written beside the values because readValueArray takes the array's length from it,
// not from the number of values found.
void writeValueArray(tinyxml2::XMLElement* element, const TValueArray& array, XmlVerbatimTexts* verbatim)
{
    element->SetAttribute("count", array.getCount());
    addNumberList(
        element, "values", array.getCount(), [&](int i) { return array.getValue(i); }, array.getEdition(), verbatim);
}

// A single event holds its three numbers as attributes; only lists of events use child elements
// with number texts.
void writeEvent(tinyxml2::XMLElement* element, const TEvent& event)
{
    setNumberAttribute(element, "timestamp", event.getTimestamp());
    setNumberAttribute(element, "duration", event.getDuration());
    setNumberAttribute(element, "value", event.getValue());
}

// Writes the events as three parallel lists. The number at position i in each belongs to event i,
// and readEventList joins them again by position alone, so all three must run over the same count
// in the same order.
void writeEventList(tinyxml2::XMLElement* element, const TEventList& list, XmlVerbatimTexts* verbatim)
{
    const int count = list.getCount();
    element->SetAttribute("count", count);
    // Its events change in place, through getEvent: it keeps no edition.
    addNumberList(
        element, "timestamps", count, [&](int i) { return list.getEvent(i)->getTimestamp(); }, 0, verbatim);
    addNumberList(
        element, "durations", count, [&](int i) { return list.getEvent(i)->getDuration(); }, 0, verbatim);
    addNumberList(
        element, "values", count, [&](int i) { return list.getEvent(i)->getValue(); }, 0, verbatim);
}

// Both lists come from the same points and share the trend's edition; their child names keep them
// apart in the text store.
void writeTrend(tinyxml2::XMLElement* element, const TTrend& trend, XmlVerbatimTexts* verbatim)
{
    const int count = trend.getCount();
    element->SetAttribute("count", count);
    addNumberList(
        element, "timestamps", count, [&](int i) { return trend.getTime(i); }, trend.getEdition(), verbatim);
    addNumberList(
        element, "values", count, [&](int i) { return trend.getValue(i); }, trend.getEdition(), verbatim);
}

// A count up to the bound is the array's length, elements the text lacks
// reading 0; a larger one, written by no workstation, could only exhaust the
// memory, so the values present decide then.
void readValueArray(const tinyxml2::XMLElement* element, TValueArray& array)
{
    const int count = countAttribute(element);
    const std::vector<double> values = childNumbers(element, "values", static_cast<std::size_t>(count));
    // Emptied first so that no value from an earlier read remains where the text is shorter than
    // the count. With a count of 5 and three values the array ends up with length 5, the last two
    // being 0; with a count above the bound and three values it gets length 3.
    array.resize(0);
    array.resize(count <= StudyDocument::MAX_VALUE_ARRAY_COUNT ? count : static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        array.setValue(static_cast<int>(i), values[i]);
}

void readEvent(const tinyxml2::XMLElement* element, TEvent& event)
{
    event.set(numberAttribute(element, "timestamp"), numberAttribute(element, "duration"),
              numberAttribute(element, "value"));
}

// One event per complete triple of the first count.
void readEventList(const tinyxml2::XMLElement* element, TEventList& list)
{
    // Each list is read with the length of the one before as its limit, so the last is the
    // shortest and its size is a valid index for all three. With a count of 4, four timestamps,
    // three durations and five values, the limits are 4, 4 and 3, and three events result. They
    // are added to whatever the list already holds.
    const std::vector<double> timestamps =
        childNumbers(element, "timestamps", static_cast<std::size_t>(countAttribute(element)));
    const std::vector<double> durations = childNumbers(element, "durations", timestamps.size());
    const std::vector<double> values = childNumbers(element, "values", durations.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        TEvent event(0, "");
        event.set(timestamps[i], durations[i], values[i]);
        list.addEvent(event);
    }
}

// One point per complete pair of the first count.
void readTrend(const tinyxml2::XMLElement* element, TTrend& trend)
{
    // The limits narrow as in readEventList: five times and three values give three points, added
    // after those the trend already has.
    const std::vector<double> times =
        childNumbers(element, "timestamps", static_cast<std::size_t>(countAttribute(element)));
    const std::vector<double> values = childNumbers(element, "values", times.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        trend.add(times[i], values[i]);
}

// The result as a Result when element is of that kind.
template <class Result>
Result* resultOfElement(const tinyxml2::XMLElement* element, int kind, TResult& result)
{
    // Both the element's name and the object's real type must fit. An element "trendResult" naming
    // a result that is a value array gives null for every kind, so nothing is read into it.
    return std::strcmp(element->Name(), kResultElements[static_cast<std::size_t>(kind)]) == 0
               ? dynamic_cast<Result*>(&result)
               : nullptr;
}

// The document's root when it is a study's.
const tinyxml2::XMLElement* studyRoot(const tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* root = document.RootElement();
    return root != nullptr && std::strcmp(root->Name(), "ergoStudy") == 0 ? root : nullptr;
}

// The root of the study document at path, mended in memory when it was cut
// inside its last values (where, to cut, when given); null, with the problem,
// when the file cannot be read, does not parse even mended, or holds no
// study.
const tinyxml2::XMLElement* loadStudyRoot(const std::string& path, tinyxml2::XMLDocument& document,
                                          std::string& problem, std::optional<StudyDocumentCut>* cut = nullptr)
{
    // The returned element belongs to the caller's document and is valid only as long as that is.
    // The problem is set only when null is returned, and the cut only when the document was
    // mended, so a caller's cut stays as it was for a whole file.
    const XmlFileLoad load = loadXmlFile(path, document);
    if (load.state == XmlFileState::Missing) {
        problem = "There is no such file.";
        return nullptr;
    }
    if (load.state == XmlFileState::Unreadable) {
        problem = load.error;
        return nullptr;
    }
    if (load.state == XmlFileState::DoesNotParse) {
        trace(": Error detected while parsing the study " + path + ". Trying to fix the xml file.");
        if (!StudyDocument::mendCutStudy(load.bytes, document)) {
            trace(": Could not fix the study: " + path);
            problem = load.error;
            return nullptr;
        }
        // Results stand in the file in the order they were written, and the mending closes exactly
        // one open value array, so the last child of the result set is the one that was cut.
        const char* lastArray =
            document.RootElement()->FirstChildElement("resultSet")->LastChildElement()->Attribute("name");
        trace("The study " + path + " is cut at byte " +
              numbertext::formatInt(static_cast<std::int64_t>(load.bytes.size())) + ", inside the values of " +
              (lastArray ? lastArray : "") + ": read mended, the file left as it is");
        // The mending worked on a copy with the closing tags added, so the size of the loaded
        // bytes is still the length of the file, which is where it breaks off.
        if (cut != nullptr) *cut = StudyDocumentCut{load.bytes.size(), lastArray ? lastArray : ""};
    }
    const tinyxml2::XMLElement* root = studyRoot(document);
    if (root == nullptr) problem = "The document holds no study.";
    return root;
}

}  // namespace

// Without a study only the record's fields are written. When a map is given, the number lists in
// the tree are empty and the document is complete only together with that map; with null the tree
// holds every text itself.
void StudyDocument::buildStudyDocument(tinyxml2::XMLDocument& document, const Ergo::StudyData& record,
                                       TErgoStudy* study, XmlVerbatimTexts* verbatim)
{
    tinyxml2::XMLElement* root = TableDocument::newRoot(document, "ergoStudy");
    StudyPatientLists::writeStudyFields(root, record);
    if (study == nullptr) return;
    ProtocolTable::writeProtocol(root->InsertNewChildElement("protocol"), *study->getProtocol());
    ReferenceTables::writeRiskFactors(root->InsertNewChildElement("riskFactorTable"), study->getRiskFactors());
    tinyxml2::XMLElement* results = root->InsertNewChildElement("resultSet");
    TErgoResultSet* resultSet = study->getResultSet();
    // The position of this walk is kept in the result set, as the next name is asked for without
    // an argument. Nothing called in the loop may start another walk over the same set.
    for (const char* name = resultSet->getFirstResultName(); name != nullptr; name = resultSet->getNextResultName()) {
        const TResult& result = *resultSet->getResult(name);
        const char* elementName = resultElementName(result);
        // A result whose kind has no element name is left out of the file.
        if (elementName == nullptr) continue;
        tinyxml2::XMLElement* element = results->InsertNewChildElement(elementName);
        // The name must be set before the result is written: addNumberList reads it from the
        // element to build its key. Otherwise the "values" of all arrays would share the key
        // "/values".
        element->SetAttribute("name", name);
        writeResultSet(element, result, verbatim);
    }
}

bool StudyDocument::writeStudyFile(const std::string& path, const Ergo::StudyData& record, TErgoStudy* study,
                                   std::string* failure)
{
    tinyxml2::XMLDocument document;
    XmlVerbatimTexts numberLists;
    // Built outside the try block, so an exception raised while the tree is made reaches the
    // caller; the fallback below is for a failed save.
    buildStudyDocument(document, record, study, &numberLists);
    try {
        saveXmlFile(path, document, numberLists);
        return true;
    } catch (const Exception& error) {
        // The dump stands next to the study under its full name, "00000012.study" giving
        // "00000012.study.raw". Without a study there is nothing to dump, and the message mentions
        // the dump only when it was really written.
        const std::string dumpPath = path + ".raw";
        const bool dumped = study != nullptr && dumpStudyText(dumpPath, record, study);
        trace(": Error while saving study: " + path + " " + error.message());
        if (failure != nullptr) {
            *failure = error.message();
            // The user may want to recover by hand what a later save cannot write either.
            if (dumped)
                *failure += "\n" + filledIn(translated("El estudio se ha guardado como texto en '%s'."), {dumpPath});
        }
        return false;
    }
}

// Fills the protocol, risk factors and results of an existing study; the record's fields are read
// by loadStudyFile instead. A section the document lacks leaves that part of the study as it was.
// False after a failure in a later section does not undo the earlier ones, so the study may then
// be partly filled.
bool StudyDocument::readStudyXml(const std::string& path, TErgoStudy* study, std::optional<StudyDocumentCut>* cut)
{
    const std::string diagnostic = "Error while parsing the study " + path + ". ";
    if (study == nullptr) {
        trace(diagnostic + "There is no study to read it into.");
        return false;
    }
    tinyxml2::XMLDocument document;
    std::string problem;
    const tinyxml2::XMLElement* root = loadStudyRoot(path, document, problem, cut);
    if (root == nullptr) {
        trace(diagnostic + problem);
        return false;
    }
    try {
        if (const tinyxml2::XMLElement* protocol = root->FirstChildElement("protocol"))
            ProtocolTable::readProtocol(protocol, *study->getProtocol());
        if (const tinyxml2::XMLElement* riskFactors = root->FirstChildElement("riskFactorTable"))
            ReferenceTables::readRiskFactors(riskFactors, study->getRiskFactors());
        // Results are matched by name against those the study already has. An element whose name
        // finds none is skipped, so no result is created from the file.
        if (const tinyxml2::XMLElement* results = root->FirstChildElement("resultSet"))
            for (const tinyxml2::XMLElement* element = results->FirstChildElement(); element != nullptr;
                 element = element->NextSiblingElement())
                if (TResult* result = study->getResultSet()->getResult(element->Attribute("name")))
                    readResultSet(element, *result);
    } catch (const std::exception& failure) {
        trace(diagnostic + failure.what());
        return false;
    }
    return true;
}

// Reads only the record's fields, not the results. On failure the output is untouched; a document
// that could be mended counts as loaded, and the cut is then only traced.
bool StudyDocument::loadStudyFile(const std::string& path, Ergo::StudyData& out)
{
    tinyxml2::XMLDocument document;
    std::string problem;
    const tinyxml2::XMLElement* root = loadStudyRoot(path, document, problem);
    if (root == nullptr) {
        trace("Error while loading the study " + path + ". " + problem);
        return false;
    }
    StudyPatientLists::readStudyFields(root, out);
    // Replaces whatever patient number the fields gave: a study's patient goes under the study's
    // own number.
    out.patientId = out.id;
    return true;
}

// The fixed suffix closes four elements, innermost first, so it fits only a file that ends within
// the text of a value array's "values". A cut inside a tag, a trend or the protocol leaves other
// elements open, and the parse fails again. For an empty file the suffix stands alone, and the
// check of the root refuses it.
bool StudyDocument::mendCutStudy(const std::string& bytes, tinyxml2::XMLDocument& document)
{
    // The parser takes closing tags alone for a document: a study must stand before them.
    if (parseXmlBytes(bytes + kRepairSuffix, document).state == XmlFileState::Loaded && studyRoot(document) != nullptr)
        return true;
    // Drops what the failed attempt left, so the caller does not find a partial tree in its
    // document.
    document.Clear();
    return false;
}

// Rebuilds the list of studies from the documents in the folder. A file that does not load is
// traced and passed over, so one broken document does not keep the others from being listed.
std::vector<Ergo::StudyData> StudyDocument::studiesFromStudyFiles(const std::string& dataFolder)
{
    constexpr std::array<const char*, 1> kStudyDocuments{".study"};
    std::vector<Ergo::StudyData> studies;
    for (const StudyFile& file : studyFilesIn(dataFolder, kStudyDocuments)) {
        Ergo::StudyData study;
        if (!loadStudyFile(file.path, study)) continue;
        // The record leads to the files named by its number: those are this document's.
        if (study.id != file.number) {
            trace("The study " + file.path + " holds the number " + numbertext::formatInt(study.id) +
                  "; it is listed as its file is named.");
            // Both numbers change together to keep the patient under the study's number. A file
            // "00000012.study" that holds the number 7 is listed as study 12 with patient 12; the
            // file itself is not rewritten.
            study.id = study.patientId = file.number;
        }
        studies.push_back(std::move(study));
    }
    return studies;
}

// Null for a code outside 0 to 4, which buildStudyDocument takes as the sign to leave the result
// out.
const char* StudyDocument::resultElementName(const TResult& result)
{
    const int kind = result.getKind();
    return kind >= 0 && kind < static_cast<int>(kResultElements.size())
               ? kResultElements[static_cast<std::size_t>(kind)]
               : nullptr;
}

// Chooses by the object's type, while the element's name came from its kind code; the two must
// agree, or readResultSet will find no match. A new kind needs a branch here, one in readResultSet
// and a name in the table.
void StudyDocument::writeResultSet(tinyxml2::XMLElement* element, const TResult& result, XmlVerbatimTexts* verbatim)
{
    if (const auto* value = dynamic_cast<const TValue*>(&result))
        setNumberAttribute(element, "value", value->getValue());
    else if (const auto* array = dynamic_cast<const TValueArray*>(&result))
        writeValueArray(element, *array, verbatim);
    else if (const auto* event = dynamic_cast<const TEvent*>(&result))
        writeEvent(element, *event);
    else if (const auto* list = dynamic_cast<const TEventList*>(&result))
        writeEventList(element, *list, verbatim);
    else if (const auto* trend = dynamic_cast<const TTrend*>(&result))
        writeTrend(element, *trend, verbatim);
}

// At most one branch runs, since the element's name equals only one entry of the table. If none
// fits, the result keeps the content it had and no error is raised.
void StudyDocument::readResultSet(const tinyxml2::XMLElement* element, TResult& result)
{
    if (auto* value = resultOfElement<TValue>(element, TResult::kValueKind, result))
        value->setValue(numberAttribute(element, "value"));
    else if (auto* array = resultOfElement<TValueArray>(element, TResult::kValueArrayKind, result))
        readValueArray(element, *array);
    else if (auto* event = resultOfElement<TEvent>(element, TResult::kEventKind, result))
        readEvent(element, *event);
    else if (auto* list = resultOfElement<TEventList>(element, TResult::kEventListKind, result))
        readEventList(element, *list);
    else if (auto* trend = resultOfElement<TTrend>(element, TResult::kTrendKind, result))
        readTrend(element, *trend);
}
