#pragma once
// The studies of the data folder: how a study is made, opened, saved, closed
// and deleted with its seven files ("%08d" and ".study", ".ecg", ".beats",
// ".class", ".averages", ".events", ".report"), and the parts of every open
// study, which this store owns until the study is closed.
//
// What a save covered survives a crash: the document and the lists are
// written whole or not at all, and the growing files (signal, beats, averages)
// are flushed and the classification and events written at every save. The
// beat records take a new class at once, so an open makes every beat name
// the class the class file (the last save) lists it in.
// Nothing that holds data is emptied by an open: a study whose document does
// not load, or whose status is unknown, or a new study whose signal already
// holds samples, is never opened as a new one; an acquired study keeps its
// events and report, and what its derived files held is kept beside them
// before they are made anew. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "study/ErgoRecords.h"
#include "trace/TrazaClock.h"

class SaveFailure;
class StudyPatientLists;
class TErgoAnalysis;
class TErgoDatabase;
class TErgoStudy;
class TRawFileBeatClassification;
class TRawFileBeatList;
class TSignal;
class TXmlFileErgoEventList;
class TXmlFileErgoReportData;
template <typename T>
class TRawFileSignal;

class StudyStore {
public:
    // The database gives the settings, the default report options and the
    // risk-factor table; the lists and the save failure are the database's
    // too. All outlive the store.
    StudyStore(std::string dataFolder, TErgoDatabase& database, StudyPatientLists& lists, SaveFailure& saveFailure,
               std::shared_ptr<const TrazaClock> clock);
    // The studies still open are released: their event lists and classes
    // are written once more if they changed since their last save (a
    // failure is traced), nothing else of them is.
    ~StudyStore();
    StudyStore(const StudyStore&) = delete;
    StudyStore& operator=(const StudyStore&) = delete;

    // "<data folder>/%08d<extension>".
    std::string studyFilePath(int number, const char* extension) const;

    // Makes the study of the number that the patient added for it was given
    // (or a new number), writes data's number back, and creates its seven
    // files. Throws Exception when a study record or file already holds the
    // number, or when a file cannot be made; the files it made are then
    // removed and the list is unchanged.
    TErgoStudy* createStudy(Ergo::StudyData& data);
    // Null when the number is not in the study list. Throws Exception, every
    // file left as it was, when the study is open already, its document does
    // not load whole or its sample rate is below kMinimumSampleRateHz, and
    // when a part cannot be opened (the text then names the file). A study
    // whose folder or any of whose files refuses writes is opened read-only
    // (TErgoStudy::readOnlyReason says why) with its files as inspectStudy
    // takes them, and the user is told; its saves write nothing and fail
    // with that reason, its close writes nothing.
    TErgoStudy* openStudy(int studyId);
    // Opens a study as openStudy does, to be looked at and released: no part
    // ever writes, so every file stays as it was, a damaged event or report
    // file too (a missing one reads empty), and nothing is made, kept aside,
    // realigned or mended. A missing signal, beat, class or averages file
    // throws Exception naming it. Never saved or closed: released with the
    // store or by releaseStudy.
    TErgoStudy* inspectStudy(int studyId);
    static constexpr int kMinimumSampleRateHz = 100;
    // False, traced, when the document, the header, a flush, the classes, the
    // events or a list could not be written; the save failure then holds the
    // reasons, one a line, and is emptied by a save that wrote everything. A
    // study missing from the study or patient list is added back (traced).
    bool saveStudy(TErgoStudy* study);
    // The part of saveStudy that the study's data, conclusion, stages and
    // results are kept in: the document, the signal's header and the list
    // records. False as saveStudy, the save failure then saying why.
    bool saveStudyDocument(TErgoStudy* study);
    // Writes the events and the classes that changed while the study is
    // still open, then releases every part and the study. False when the
    // study is not open here, or when a write failed: the study then stays
    // open with all its edits, and the save failure says why.
    bool closeStudy(TErgoStudy* study);
    // Releases an open study without the close's writes (an import taken
    // back, whose files go next); nothing for a study not open here.
    void releaseStudy(TErgoStudy* study);
    // Deletes the files of a study that is not open and its list record;
    // never throws. The study document goes last and only after every other
    // file went, so a delete that stops (a read-only folder) leaves the study
    // listed; answers why it stopped, empty when deleted.
    std::string deleteStudy(int studyId);
    bool isStudyOpen(int studyId) const;

    // A study's files opened on their own (the signal laid out as data says,
    // its first channels named after the leads); the caller owns them.
    TRawFileSignal<short>* openStudySignal(const char* path, const Ergo::StudyData& data) const;
    TRawFileBeatList* openBeatList(TSignal* signal, const char* path) const;
    TRawFileBeatClassification* openBeatClassification(TSignal* signal, TRawFileBeatList* beats,
                                                       const char* path) const;

private:
    struct OpenStudy;

    // How an open takes the files beside the signal: a new study makes them
    // all anew; an acquired one opens its events and report as stored and
    // makes the files derived from the signal anew; a processed one opens
    // them all; an inspected one opens them all as stored and never writes.
    enum class Parts { New, Acquired, Processed, Inspected };

    TErgoStudy* open(int studyId, bool inspect);
    TErgoStudy* adopt(std::unique_ptr<OpenStudy> open);
    void openParts(OpenStudy& open, Parts parts);
    void keepDerivedFilesAside(int number) const;
    // Why the data folder or a file of the study refuses writes, for the user; empty when none does.
    std::string readOnlyReason(int number) const;
    void fillInfo(TErgoStudy& study, const Ergo::StudyData& record, const Ergo::PatientData& patient) const;
    Ergo::PatientData patientOf(int studyId) const;
    Ergo::StudyData recordOf(TErgoStudy& study) const;
    bool writeHeader(TErgoStudy& study, TRawFileSignal<short>& signal) const;
    // The study's place among the open ones; null, the save failure saying so, for one not open here.
    OpenStudy* openToSave(TErgoStudy* study);
    // Writes the document, then the signal's header and the list records, adding the reason of each failed
    // write; a document not written leaves the header and the lists as they were.
    void writeDocument(OpenStudy& open, std::vector<std::string>& failures);
    void saveListRecords(TErgoStudy& study, const Ergo::StudyData& record);
    // Adds the reason of each write that failed to failures. With
    // unchanged, the events and classes are written even when they hold
    // nothing new.
    void saveEventsAndClasses(OpenStudy& open, bool unchanged, std::vector<std::string>& failures);
    // Sets the save failure from failures (none: emptied) and answers whether there were none.
    bool answerSave(int studyId, const std::vector<std::string>& failures);
    static std::string notWritten(const std::string& path);
    OpenStudy* find(const TErgoStudy* study) const;

    std::string dataFolder_;
    TErgoDatabase& database_;
    StudyPatientLists& lists_;
    SaveFailure& saveFailure_;
    std::shared_ptr<const TrazaClock> clock_;
    std::vector<std::unique_ptr<OpenStudy>> open_;
};
