#pragma once
// The one storage of the system: studies and their signal files, patients,
// protocols, reference tables, colour groups, settings, default report options
// and study archives are all reached through it. One instance lives for the
// whole run, made by the main window and reached by everyone else through
// `ergoDatabase`. Main thread only.
//
// The reference tables are public: the dialogs that edit them change them in
// place and write them back with the save operations. Operations with a body
// here do nothing (or answer null or true) until an implementation overrides
// them. A returned const char* points into the database's own storage and
// stays valid until the next call that changes that storage.

#include <string>
#include <utility>
#include <vector>

#include "platform/StringList.h"
#include "study/ErgoRecords.h"
#include "study/RiskFactorData.h"

class TErgoProtocol;
class TErgoStudy;
class TRawFileBeatClassification;
class TRawFileBeatList;
class TSignal;
template <typename T>
class TRawFileSignal;

class TErgoDatabase {
public:
    virtual ~TErgoDatabase();
    TErgoDatabase(const TErgoDatabase&) = delete;
    TErgoDatabase& operator=(const TErgoDatabase&) = delete;

    // The folder that holds the studies, the tables and the phrase library, no
    // trailing "/"; empty for a database kept in no folder.
    virtual std::string getDataFolder() const;

    // Studies. A study made or opened here stays open, owned by the database,
    // until closeStudy.
    // Gives data its new study number.
    virtual TErgoStudy* createStudy(Ergo::StudyData& data) = 0;
    // Null when the number is not in the study list.
    virtual TErgoStudy* openStudy(int studyId) = 0;
    // False when something could not be written (traced); the study stays
    // as it is in memory.
    virtual bool saveStudy(TErgoStudy* study) = 0;
    // Writes only what the study's data, conclusion, stages and results are
    // kept in (the study document, with what the lists and the signal's
    // header repeat of it); false as saveStudy. Here: saveStudy.
    virtual bool saveStudyDocument(TErgoStudy* study) { return saveStudy(study); }
    // Writes what the study holds while it is still open, then releases it.
    // False when the study was not open here, or when a write failed: the
    // study then stays open with its edits, so it can be closed again.
    virtual bool closeStudy(TErgoStudy* study) = 0;
    // Empty when the study's files are gone and it is listed no more;
    // otherwise why not, in words for the user, and the study stays listed.
    virtual std::string deleteStudy(int studyId) = 0;
    virtual bool isStudyOpen(int studyId) = 0;
    // Why the last save failed, in words for the user ("No se pudo guardar
    // el archivo '...': ..."; several reasons one a line): of saveStudy,
    // closeStudy, or the save of an open study's event list or report data.
    // Empty after a save that worked, and here.
    virtual const std::string& getLastSaveFailure() const;
    // Why the data folder refuses writes now, in words for the user; empty
    // when it takes them, and here. While it refuses, studies open read-only
    // and no study can be made, imported or deleted.
    virtual std::string getReadOnlyReason() const;
    virtual void resetDefaultReportOptions();
    // Remake the lists from the study files.
    virtual void rebuildStudyList();
    virtual void rebuildPatientList();
    // The study list's walk; false past the end, out then untouched.
    virtual bool getFirstStudy(Ergo::StudyData& out) = 0;
    virtual bool getNextStudy(Ergo::StudyData& out) = 0;

    // Signal files of no study, by file number. The caller owns an opened
    // signal and gives it back with releaseSignal (null is allowed). Deleting
    // and moving answer non-zero on success.
    virtual int createTempSignalFile(TErgoStudy* study) = 0;
    virtual TRawFileSignal<short>* openSignalFile(int fileNumber) = 0;
    virtual void releaseSignal(TSignal* signal) = 0;
    virtual int deleteSignalFile(int fileNumber) = 0;
    virtual int moveSignalFile(int fromNumber, int toNumber) = 0;

    // Patients. addPatient gives patient its new number.
    virtual void addPatient(Ergo::PatientData& patient) = 0;
    virtual void updatePatient(const Ergo::PatientData& patient) = 0;
    virtual void deletePatient(int patientId) = 0;
    // False when no record has the number.
    virtual bool findPatient(int patientId, Ergo::PatientData& out) = 0;
    virtual bool getFirstPatient(Ergo::PatientData& out) = 0;
    virtual bool getNextPatient(Ergo::PatientData& out) = 0;

    // A study's files opened on their own, laid out as data says; the caller
    // owns what comes back.
    virtual TSignal* openStudySignal(const char* path, const Ergo::StudyData& data) = 0;
    virtual TRawFileBeatList* openBeatList(TSignal* signal, const char* path) = 0;
    virtual TRawFileBeatClassification* openBeatClassification(TSignal* signal, TRawFileBeatList* beats,
                                                               const char* path) = 0;

    // Protocols, by name. False when there is no such protocol.
    virtual bool getProtocol(const char* name, TErgoProtocol& out) = 0;
    virtual void saveProtocol(const char* name, const TErgoProtocol& protocol) = 0;
    virtual void deleteProtocol(const char* name) = 0;
    // The names of one protocol type; null at the end.
    virtual const char* getFirstProtocolName(int protocolType) = 0;
    virtual const char* getNextProtocolName(int protocolType) = 0;

    // Reference tables: each save writes its members back.
    virtual void saveHeadings();
    virtual void saveAcqTemplates();
    // The template names; null at the end.
    virtual const char* getFirstAcqTemplate() = 0;
    virtual const char* getNextAcqTemplate() = 0;
    // Every one of these writes all six auxiliary lists.
    virtual void saveAuxTables();
    virtual void savePlansTable();
    virtual void saveDoctorsTable();
    virtual void saveRefersTable();
    virtual void saveTreatmentTable();
    virtual void saveMedicationTable();
    virtual void saveCommentsTable();

    // Colour groups, by exact name. The database keeps the group it answers;
    // null when there is none. Copying and deleting answer true in every case
    // and write nothing until saveColorTable.
    virtual Ergo::EcgColorData* getColorGroup(const char* name);
    virtual bool copyColorGroup(const char* sourceName, const char* newName);
    virtual bool deleteColorGroup(const char* name);
    virtual void saveColorTable();
    // Every group at once, as copies of groups; nothing is written until saveColorTable. Pointers
    // getColorGroup gave before are no longer valid.
    virtual void replaceColorGroups(const std::vector<Ergo::EcgColorData>& groups);
    // The group names in byte order; null at the end.
    virtual const char* getFirstColorGroupName();
    virtual const char* getNextColorGroupName();

    // Settings: texts under slash-path keys ("filter/lineNotchType").
    // The built-in default of the key; "" when it has none.
    virtual std::string getDefaultConfig(const char* key) = 0;
    // The stored text, trimmed; the default when nothing is left.
    virtual std::string readConfig(const char* key) = 0;
    virtual void writeConfig(const char* key, const char* value) = 0;
    // Several settings in one change of the store: all of them are written or,
    // when the write fails (Exception), none, so settings that belong together
    // are never left half old, half new. A key given twice keeps its last value.
    virtual void writeConfigs(const std::vector<std::pair<std::string, std::string>>& values) = 0;
    // Absent means false.
    virtual bool readConfigFlag(const char* key) = 0;
    virtual void writeConfigFlag(const char* key, bool value) = 0;

    // Report options a new study starts from.
    virtual void setDefaultReportOption(const char* key, const char* value) = 0;
    // The stored option, else its built-in default.
    virtual std::string getDefaultReportOption(const char* key) = 0;

    // Archives. studyIds holds decimal study numbers. importArchive answers
    // the number given to the last study it imported, importStudyFiles the
    // number of the study it imported.
    virtual void exportArchive(const StringList& studyIds, const char* archivePath) = 0;
    virtual int importArchive(const char* archivePath) = 0;
    virtual int importStudyFiles(const char* filePattern) = 0;

    std::vector<RiskFactorData>& getRiskFactorTable() { return riskFactors; }
    std::vector<Ergo::HeadingData>& getHeadingTable() { return headings; }
    std::vector<Ergo::AcqTemplateData>& getAcqTemplateTable() { return acqTemplates; }
    StringList& getPlansTable() { return plans; }
    StringList& getDoctorsTable() { return doctors; }
    StringList& getRefersTable() { return refers; }
    StringList& getTreatmentTable() { return treatment; }
    StringList& getMedicationTable() { return medication; }
    StringList& getCommentsTable() { return comments; }

    // Offered to a new study; read-only to the system.
    std::vector<RiskFactorData> riskFactors;
    std::vector<Ergo::HeadingData> headings;
    std::vector<Ergo::AcqTemplateData> acqTemplates;
    // The auxiliary lists, one text per entry: plans, responsible doctors,
    // referring doctors, indications, medication, comments.
    StringList plans;
    StringList doctors;
    StringList refers;
    StringList treatment;
    StringList medication;
    StringList comments;

protected:
    TErgoDatabase() = default;
};

// The run's database; null until its owner sets it.
extern TErgoDatabase* ergoDatabase;
