#pragma once
// One open study: its numbers and status, its information texts (patient,
// doctors, indication, conclusion... under slash-path keys), its recording
// and everything derived from it, its results, events and report data, the
// protocol as it was really run, its risk factors and its named arrhythmia
// analyses. It carries the beat and class edits of the review, keeps the RR
// intervals and class membership consistent after each and tells its
// observers once per edit.
//
// The study owns only its result set and its protocol copy; the database
// attaches and later deletes every other part, and the study must not outlive
// that. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverList.h"
#include "study/ErgoStudyObserver.h"
#include "study/RiskFactorData.h"

class BeatEditor;
class IErgoAnalyzerObserver;
class TBeat;
class TErgoAnalysis;
class TErgoEventList;
class TErgoProtocol;
class TErgoReportData;
class TErgoResultSet;
class TRawFileBeatClassification;
class TRawFileBeatList;
class TSignal;

class TErgoStudy {
public:
    // Status codes: which of the study's files are opened and which made anew.
    static constexpr int NEW_STUDY = 0;
    static constexpr int ACQUIRED_STUDY = 1;
    static constexpr int PROCESSED_STUDY = 2;

    TErgoStudy();
    ~TErgoStudy();
    TErgoStudy(const TErgoStudy&) = delete;
    TErgoStudy& operator=(const TErgoStudy&) = delete;

    int getId() const { return id_; }
    void setId(int id) { id_ = id; }
    int getPatientId() const { return patientId_; }
    void setPatientId(int id) { patientId_ = id; }
    int getStatus() const { return status_; }
    void setStatus(int status) { status_ = status; }

    // The parts the database attaches; the setters only keep the pointer.
    TSignal* getSignal() const { return signal_; }
    void setSignal(TSignal* signal) { signal_ = signal; }
    TRawFileBeatList* getBeatList() const { return beatList_; }
    void setBeatList(TRawFileBeatList* beatList) { beatList_ = beatList; }
    TRawFileBeatClassification* getBeatClassification() const { return beatClassification_; }
    void setBeatClassification(TRawFileBeatClassification* classification) { beatClassification_ = classification; }
    // Averaged beats: one window per finished stage per lead.
    TSignal* getAverages() const { return averages_; }
    void setAverages(TSignal* averages) { averages_ = averages; }
    TErgoEventList* getEventList() const { return eventList_; }
    void setEventList(TErgoEventList* eventList) { eventList_ = eventList; }
    TErgoReportData* getReportData() const { return reportData_; }
    void setReportData(TErgoReportData* reportData) { reportData_ = reportData; }
    // The averages in memory are the filtered and cut copy made when the study was opened.
    bool averagesFiltered = false;

    TErgoResultSet* getResultSet() const { return resultSet_.get(); }
    TErgoProtocol* getProtocol() const { return protocol_.get(); }
    std::vector<RiskFactorData>& getRiskFactors() { return riskFactors_; }

    // "yyyymmddhhnnss"; "00000000000000" until set. The setters keep at most
    // 16 characters of the text.
    const char* getStudyDateTime() const { return studyDateTime_.c_str(); }
    void setStudyDateTime(const char* dateTime);
    const char* getRecordingDateTime() const { return recordingDateTime_.c_str(); }
    void setRecordingDateTime(const char* dateTime);

    // The text under the key; a missing key is entered with the empty text.
    // The text stays valid until that key is set again or the study is deleted.
    const char* getInfo(const char* key);
    void setInfo(const char* key, const char* value);

    // Enters the analysis (not owned) under the name; a name already taken
    // throws "Ya existe un análisis registrado con el mismo nombre" and the
    // first analysis stays.
    void registerAnalysis(const char* name, TErgoAnalysis* analysis);
    // Null when no analysis has that name.
    TErgoAnalysis* getAnalysis(const char* name) const;
    // Runs every analysis over the classification, in name order, then tells
    // the observers once that the results changed. Nothing (traced) while the
    // beat list or the classification is not attached.
    void analyze(IErgoAnalyzerObserver* observer);
    // True once beats or classes were edited after the last analysis run.
    bool needsAnalysis() const { return !analysisUpToDate_; }

    // Why the study's files cannot be written, in words for the user; empty
    // when they can. A study opened read-only is reviewed as stored: its
    // beat edits are traced and skipped, and the database saves nothing of it.
    const std::string& readOnlyReason() const { return readOnlyReason_; }
    void setReadOnlyReason(std::string reason) { readOnlyReason_ = std::move(reason); }
    bool isReadOnly() const { return !readOnlyReason_.empty(); }

    // Beat edits take beat numbers (indexes into the beat list) and class
    // codes. An edit that changes something marks the analysis out of date
    // and notifies beatsChanged once; one that changes nothing is silent.
    // Edits of a study whose beat list or classification is not attached,
    // and beat numbers the beat list cannot read, are traced and skipped; a
    // beat whose class code names no class is edited without that class
    // (traced).
    //
    // Deleting moves a valid beat to the discarded class (a class left empty
    // is deleted) and repairs the RR of the next valid beat.
    void deleteBeat(int beatId);
    void deleteBeats(const int* beatIds, int count);
    // Brings a deleted beat back as unclassified and repairs its RR and the
    // next valid beat's.
    void undeleteBeat(int beatId);
    // Moves valid beats into one new class with the label. The label is
    // checked first, as labelClass checks it: a refused label throws the
    // classification's text and changes nothing.
    void reclassifyBeat(int beatId, const char* label);
    void reclassifyBeats(const int* beatIds, int count, const char* label);
    // Labels the classes (labelClass's checks and texts); notifies even for
    // a count of 0.
    void reclassifyClass(int classCode, const char* label);
    void reclassifyClasses(const int* classCodes, int count, const char* label);
    // The common step of the deletions: false, nothing changed, for a beat
    // that is not valid or is discarded.
    bool removeBeat(const TBeat& beat);

    // The same observer added twice is told twice; detaching removes every
    // entry. An observer may detach itself or another during a notification.
    void attachObserver(IErgoStudyObserver* observer) { observers_.add(observer); }
    void detachObserver(IErgoStudyObserver* observer) { observers_.remove(observer); }
    void notifyBeatsChanged();
    void notifyResultsChanged();

private:
    // Whether the beat list and the classification are attached; traces the
    // operation that cannot be done when they are not.
    bool partsAttached(const char* operation) const;
    // Runs edit(BeatEditor&) -> bool when the parts are attached; when it
    // changed something, the analysis is out of date and beatsChanged told.
    template <class Edit>
    void editBeats(const char* operation, Edit edit);

    int id_ = 0;
    int patientId_ = 0;
    int status_ = NEW_STUDY;
    std::map<std::string, std::string> info_;
    std::map<std::string, TErgoAnalysis*> analyses_;
    TSignal* signal_ = nullptr;
    TRawFileBeatList* beatList_ = nullptr;
    TRawFileBeatClassification* beatClassification_ = nullptr;
    TSignal* averages_ = nullptr;
    std::unique_ptr<TErgoResultSet> resultSet_;
    TErgoEventList* eventList_ = nullptr;
    TErgoReportData* reportData_ = nullptr;
    std::string studyDateTime_ = "00000000000000";
    std::string recordingDateTime_ = "00000000000000";
    bool analysisUpToDate_ = true;
    std::string readOnlyReason_;
    std::unique_ptr<TErgoProtocol> protocol_;
    std::vector<RiskFactorData> riskFactors_;
    ObserverList<IErgoStudyObserver> observers_;
};
