#pragma once
// The system's database: XML documents and signal files in one data folder,
// settings in the current user's registry. Each family of documents is kept by
// a class of its own (lists, protocols, reference tables, colours, settings);
// this class forms the data folder, reads every table in order when it is
// built, answers the interface by handing each operation to its keeper, and
// keeps the default report options that a new study starts from.
//
// The studies themselves, with their seven files each, are kept by
// StudyStore, the signal files of no study by TempSignalFiles; studies leave
// and enter the data folder through StudyArchive.
//
// One database at a time holds the data folder: each rewrites whole lists
// from its own memory, so a second one (in this process or another) would
// silently undo the first's changes and delete the files it has open.
//
// Every table document that cannot be parsed is kept aside, traced and told
// before anything is written over it; a failed save of a table is traced and
// raised with the tables in memory unchanged. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "study/ErgoDatabase.h"
#include "study/SaveFailure.h"
#include "trace/TrazaClock.h"

class ColorTable;
class ProtocolTable;
class ReferenceTables;
class SettingsStore;
class FolderLock;
class StudyArchive;
class StudyPatientLists;
class StudyStore;
class TempSignalFiles;
class TXmlFileErgoReportData;
class ZipReader;

class TVclErgoDatabase : public TErgoDatabase {
public:
    // The data folder below the common application-data folder; throws
    // Exception when no such folder can be named or it cannot be created,
    // when another database holds it (the text names the folder, for the
    // user), or when a table document is there but cannot be read.
    // freeDiskBytes tells the archive imports the bytes still free on the
    // data folder's disk (the file system's own count when empty).
    explicit TVclErgoDatabase(std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>(),
                              std::function<std::uint64_t(const std::string& folder)> freeDiskBytes = {});
    // Saves the default report options when they were changed (a failure is traced).
    ~TVclErgoDatabase() override;

    // The data folder the database would hold now, made or not; throws
    // Exception when no such folder can be named.
    static std::string dataFolderPath();

    // "<common application data>/Ulvetta/OstrelineZurozidavo", no trailing "/".
    std::string getDataFolder() const override { return dataFolder; }

    TErgoStudy* createStudy(Ergo::StudyData& data) override;
    TErgoStudy* openStudy(int studyId) override;
    // See StudyStore::inspectStudy.
    TErgoStudy* inspectStudy(int studyId);
    bool saveStudy(TErgoStudy* study) override;
    bool saveStudyDocument(TErgoStudy* study) override;
    bool closeStudy(TErgoStudy* study) override;
    std::string deleteStudy(int studyId) override;
    bool isStudyOpen(int studyId) override;
    const std::string& getLastSaveFailure() const override;
    std::string getReadOnlyReason() const override;
    void resetDefaultReportOptions() override;
    void rebuildStudyList() override;
    void rebuildPatientList() override;
    bool getFirstStudy(Ergo::StudyData& out) override;
    bool getNextStudy(Ergo::StudyData& out) override;
    int createTempSignalFile(TErgoStudy* study) override;
    TRawFileSignal<short>* openSignalFile(int fileNumber) override;
    void releaseSignal(TSignal* signal) override;
    int deleteSignalFile(int fileNumber) override;
    int moveSignalFile(int fromNumber, int toNumber) override;
    void addPatient(Ergo::PatientData& patient) override;
    void updatePatient(const Ergo::PatientData& patient) override;
    void deletePatient(int patientId) override;
    bool findPatient(int patientId, Ergo::PatientData& out) override;
    bool getFirstPatient(Ergo::PatientData& out) override;
    bool getNextPatient(Ergo::PatientData& out) override;
    TSignal* openStudySignal(const char* path, const Ergo::StudyData& data) override;
    TRawFileBeatList* openBeatList(TSignal* signal, const char* path) override;
    TRawFileBeatClassification* openBeatClassification(TSignal* signal, TRawFileBeatList* beats,
                                                       const char* path) override;
    bool getProtocol(const char* name, TErgoProtocol& out) override;
    void saveProtocol(const char* name, const TErgoProtocol& protocol) override;
    void deleteProtocol(const char* name) override;
    const char* getFirstProtocolName(int protocolType) override;
    const char* getNextProtocolName(int protocolType) override;
    void saveHeadings() override;
    void saveAcqTemplates() override;
    const char* getFirstAcqTemplate() override;
    const char* getNextAcqTemplate() override;
    void saveAuxTables() override;
    void savePlansTable() override;
    void saveDoctorsTable() override;
    void saveRefersTable() override;
    void saveTreatmentTable() override;
    void saveMedicationTable() override;
    void saveCommentsTable() override;
    Ergo::EcgColorData* getColorGroup(const char* name) override;
    bool copyColorGroup(const char* sourceName, const char* newName) override;
    bool deleteColorGroup(const char* name) override;
    void saveColorTable() override;
    void replaceColorGroups(const std::vector<Ergo::EcgColorData>& groups) override;
    const char* getFirstColorGroupName() override;
    const char* getNextColorGroupName() override;
    std::string getDefaultConfig(const char* key) override;
    std::string readConfig(const char* key) override;
    void writeConfig(const char* key, const char* value) override;
    void writeConfigs(const std::vector<std::pair<std::string, std::string>>& values) override;
    bool readConfigFlag(const char* key) override;
    void writeConfigFlag(const char* key, bool value) override;
    void setDefaultReportOption(const char* key, const char* value) override;
    std::string getDefaultReportOption(const char* key) override;
    void exportArchive(const StringList& studyIds, const char* archivePath) override;
    int importArchive(const char* archivePath) override;
    // The same for an archive already opened, from a file or from bytes in memory.
    int importArchive(ZipReader& archive);
    int importStudyFiles(const char* filePattern) override;

    // The next study number: one more than any the lists or the study files hold.
    int newStudyId() const;

private:
    void readDefaultReportOptions();

    std::string dataFolder;
    // Declared before every keeper of files: held from before the first table
    // is read until the last open study has released its files.
    std::unique_ptr<FolderLock> folderLock_;
    std::shared_ptr<const TrazaClock> clock_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<StudyPatientLists> lists_;
    std::unique_ptr<ProtocolTable> protocols_;
    std::unique_ptr<ReferenceTables> referenceTables_;
    std::unique_ptr<ColorTable> colors_;
    std::unique_ptr<TXmlFileErgoReportData> defaultReportOptions_;
    bool defaultReportOptionsChanged_ = false;
    // Before the store, whose studies report into it until they are released.
    SaveFailure lastSaveFailure_;
    std::unique_ptr<StudyStore> studies_;
    std::unique_ptr<TempSignalFiles> tempSignalFiles_;
    std::unique_ptr<StudyArchive> archives_;
};
