/*
 * Gathers the stores of the application's data folder behind one object. The constructor makes and
 * locks the folder, then builds the settings, lists, tables, study store, temporary signals and
 * archives, each after the ones it needs. Most methods pass their call to one of these stores,
 * which does the work. Two things are held here: the last save failure, which the study store
 * fills, and the default report options, which are read at the start, changed in memory and
 * written by the destructor if they changed.
 */
#include "storage/VclErgoDatabase.h"

#include <filesystem>
#include <system_error>

#include "platform/ApplicationDataFolder.h"
#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "platform/FolderLock.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "platform/WriteAccess.h"
#include "signal/files/RawFileSignal.h"
#include "storage/ColorTable.h"
#include "storage/EcgHeader.h"
#include "storage/ProtocolTable.h"
#include "storage/ReferenceTables.h"
#include "storage/SettingsStore.h"
#include "storage/StudyArchive.h"
#include "storage/StudyDocument.h"
#include "storage/StudyPatientLists.h"
#include "storage/StudyStore.h"
#include "storage/TempSignalFiles.h"
#include "study/XmlFileErgoReportData.h"
#include "trace/Traza.h"

namespace {

std::string madeDataFolder()
{
    const std::string folder = TVclErgoDatabase::dataFolderPath();
    std::error_code error;
    // Makes missing parent folders too, and sets no error when the folder is already there, so a
    // first start and a later one take the same path.
    std::filesystem::create_directories(folder, error);
    if (error)
        throw Exception(filledIn(translated("No se pudo crear la carpeta de datos '%s'"), {folder}) + ": " +
                        systemErrorReason(error.value()));
    return folder;
}

// The folder itself is locked: every copy of the program that reaches it, by
// whatever path and as whichever user, finds the lock, and no file in it can
// be removed or replaced to let a second copy in.
std::unique_ptr<FolderLock> lockDataFolder(const std::string& folder)
{
    auto lock = std::make_unique<FolderLock>(folder);
    switch (lock->state()) {
        // The only case that returns: the other two end in an exception, so a constructor that
        // gets past this function holds the folder.
        case FolderLock::State::Held:
            return lock;
        case FolderLock::State::HeldElsewhere:
            Traza::instancia()->imprimir(0, "The data folder " + folder + " is held by another database: not opened");
            throw Exception(
                filledIn(translated("La carpeta de datos '%s' ya está en uso por otra copia del programa."), {folder}));
        case FolderLock::State::Failed:
            break;
    }
    Traza::instancia()->imprimir(0, "The data folder " + folder + " cannot be locked: " + lock->failure());
    // Unlocked, a second copy's list writes would drop this one's studies.
    throw Exception(filledIn(translated("No se puede bloquear la carpeta de datos '%s'"), {folder}) + ": " +
                    lock->failure());
}

}  // namespace

// The folder is made and then locked before the body builds any store, so a refusal leaves no
// table read or written. Members are initialised in the order of their declaration, whatever this
// list says: dataFolder has to be declared before folderLock_, whose lock is taken on it. The
// clock is moved into clock_, which is why the body uses only the member.
TVclErgoDatabase::TVclErgoDatabase(std::shared_ptr<const TrazaClock> clock,
                                   std::function<std::uint64_t(const std::string& folder)> freeDiskBytes)
    : dataFolder(madeDataFolder()), folderLock_(lockDataFolder(dataFolder)), clock_(std::move(clock))
{
    settings_ = std::make_unique<SettingsStore>();
    // The two rebuild functions below capture this copy of the path and not the database, so they
    // depend on none of its members when the lists call them.
    const std::string folder = dataFolder;
    lists_ = std::make_unique<StudyPatientLists>(
        dataFolder,
        StudyPatientLists::Rebuilds{[folder] { return StudyDocument::studiesFromStudyFiles(folder); },
                                    [folder] { return patientsFromEcgHeaders(folder); }},
        clock_);
    protocols_ = std::make_unique<ProtocolTable>(dataFolder, clock_);
    protocols_->readProtocolTable();
    referenceTables_ = std::make_unique<ReferenceTables>(dataFolder, riskFactors, headings, acqTemplates, plans,
                                                         doctors, refers, treatment, medication, comments, clock_);
    colors_ = std::make_unique<ColorTable>(dataFolder, clock_);
    colors_->readColorTable();
    readDefaultReportOptions();
    // The store takes references to this database, the lists and the save failure, and all three
    // must outlive it. It also asks the database for the settings, the default report options and
    // the risk-factor table, so it is made after them.
    studies_ = std::make_unique<StudyStore>(dataFolder, *this, *lists_, lastSaveFailure_, clock_);
    tempSignalFiles_ = std::make_unique<TempSignalFiles>(dataFolder);
    // Comes after the study store and the lists because it works on both. freeDiskBytes is moved
    // away here and cannot be used afterwards.
    archives_ = std::make_unique<StudyArchive>(dataFolder, *studies_, *lists_, std::move(freeDiskBytes));
}

std::string TVclErgoDatabase::dataFolderPath()
{
    const std::string commonAppData = getSpecialFolderPath(CSIDL_COMMON_APPDATA);
    // Without a folder to name, the data would land beside the working directory.
    if (commonAppData.empty())
        throw Exception(
            translated("No se puede determinar la carpeta de datos de la aplicación: defina HOME u "
                       "OSTRELINE_COMMON_APPDATA."));
    // The subfolder is appended without a "/", so the path from getSpecialFolderPath has to end in
    // one. The result has none at its end, as the stores expect: they add it before each file
    // name.
    return commonAppData + "Ulvetta/OstrelineZurozidavo";
}

TVclErgoDatabase::~TVclErgoDatabase()
{
    // Written only when changed, so a run that only looks at the folder leaves it as it was. A failed save is traced
    // by the report file itself.
    if (defaultReportOptionsChanged_) defaultReportOptions_->save();
}

void TVclErgoDatabase::readDefaultReportOptions()
{
    const std::string path = dataFolder + "/DefaultReportOptions";
    // A missing file is written at once, holding no option.
    const int mode =
        std::filesystem::exists(path) ? TXmlFileErgoReportData::openMode : TXmlFileErgoReportData::createMode;
    defaultReportOptions_ = std::make_unique<TXmlFileErgoReportData>(path.c_str(), mode, clock_);
    // Only a file that was there and did not parse goes past this line.
    if (!defaultReportOptions_->isFileUnparseable()) return;
    Traza::instancia()->imprimir(0, std::string("Error al cargar DefaultReportOptions. Se volverá a generar."));
    notifier().showMessage(
        translated("Error al cargar las opciones predefinidas del informe. Se reestablece la configuración."),
        MessageType::Error, MessageButtons::Ok);
    // Keeps the damaged original aside and writes a file that holds no option.
    defaultReportOptions_->save();
}

void TVclErgoDatabase::resetDefaultReportOptions()
{
    const std::string path = dataFolder + "/DefaultReportOptions";
    // The old object goes first, so whatever its destructor does to the file is done before the
    // file is removed.
    defaultReportOptions_.reset();
    std::error_code ignored;
    // A file that is not there is no error, and any other failure is passed over: createMode
    // starts the options anew in either case.
    std::filesystem::remove(path, ignored);
    defaultReportOptions_ =
        std::make_unique<TXmlFileErgoReportData>(path.c_str(), TXmlFileErgoReportData::createMode, clock_);
}

void TVclErgoDatabase::setDefaultReportOption(const char* key, const char* value)
{
    // The flag is raised after the option is set, for a value equal to the old one too, and it is
    // what makes the destructor save.
    defaultReportOptions_->setOption(key, value);
    defaultReportOptionsChanged_ = true;
}

std::string TVclErgoDatabase::getDefaultReportOption(const char* key)
{
    // The caller gets a string of its own, which later changes of the option do not touch.
    return defaultReportOptions_->getOption(key);
}

int TVclErgoDatabase::newStudyId() const
{
    return lists_->newStudyId();
}

TErgoStudy* TVclErgoDatabase::createStudy(Ergo::StudyData& data)
{
    // Passed on by reference because the store writes the number given to the study back into
    // data.
    return studies_->createStudy(data);
}

TErgoStudy* TVclErgoDatabase::openStudy(int studyId)
{
    // The study stays the store's: the caller may use the pointer until closeStudy answers true,
    // and must not delete it.
    return studies_->openStudy(studyId);
}

TErgoStudy* TVclErgoDatabase::inspectStudy(int studyId)
{
    // Not to be given to saveStudy or closeStudy afterwards: the store releases it.
    return studies_->inspectStudy(studyId);
}

bool TVclErgoDatabase::saveStudy(TErgoStudy* study)
{
    return studies_->saveStudy(study);
}

bool TVclErgoDatabase::saveStudyDocument(TErgoStudy* study)
{
    return studies_->saveStudyDocument(study);
}

bool TVclErgoDatabase::closeStudy(TErgoStudy* study)
{
    // After a failed write the study is still open and the pointer still good, so the caller can
    // show getLastSaveFailure and try again.
    return studies_->closeStudy(study);
}

const std::string& TVclErgoDatabase::getLastSaveFailure() const
{
    // A reference, not a copy: the next save changes or empties the reasons, so a caller that
    // needs the text for longer copies it.
    return lastSaveFailure_.reason();
}

std::string TVclErgoDatabase::getReadOnlyReason() const
{
    // Asked anew at each call, so a change of the folder's permissions during the run shows. It
    // looks at the folder alone, while openStudy also takes the study's files into account.
    return writeRefusalText(dataFolder);
}

std::string TVclErgoDatabase::deleteStudy(int studyId)
{
    // An empty answer means deleted. The study has to be closed first, which isStudyOpen can tell.
    return studies_->deleteStudy(studyId);
}

bool TVclErgoDatabase::isStudyOpen(int studyId)
{
    return studies_->isStudyOpen(studyId);
}

void TVclErgoDatabase::rebuildStudyList()
{
    // The constructor gave the lists their sources for a rebuild: the study files for the studies
    // and the ".ecg" headers for the patients.
    lists_->rebuildStudyList();
}

void TVclErgoDatabase::rebuildPatientList()
{
    lists_->rebuildPatientList();
}

int TVclErgoDatabase::createTempSignalFile(TErgoStudy* study)
{
    // The answer is a file number, to be given to openSignalFile, deleteSignalFile or
    // moveSignalFile; no study is listed under it.
    return tempSignalFiles_->createTempSignalFile(study);
}

TRawFileSignal<short>* TVclErgoDatabase::openSignalFile(int fileNumber)
{
    return tempSignalFiles_->openSignalFile(fileNumber);
}

void TVclErgoDatabase::releaseSignal(TSignal* signal)
{
    // A static call, so it does not matter which object opened the signal.
    TempSignalFiles::releaseSignal(signal);
}

int TVclErgoDatabase::deleteSignalFile(int fileNumber)
{
    return tempSignalFiles_->deleteSignalFile(fileNumber);
}

int TVclErgoDatabase::moveSignalFile(int fromNumber, int toNumber)
{
    // Both numbers become names in the same way as a study's signal file, so a temporary signal
    // can take the place of a study's: moving 10000005 to 12 renames "10000005.ecg" to
    // "00000012.ecg", replacing a file of that name.
    return tempSignalFiles_->moveSignalFile(fromNumber, toNumber);
}

TSignal* TVclErgoDatabase::openStudySignal(const char* path, const Ergo::StudyData& data)
{
    // The caller owns this signal, as it does the beat list and the classification opened by the
    // next two methods; closing a study does not release them.
    return studies_->openStudySignal(path, data);
}

TRawFileBeatList* TVclErgoDatabase::openBeatList(TSignal* signal, const char* path)
{
    return studies_->openBeatList(signal, path);
}

TRawFileBeatClassification* TVclErgoDatabase::openBeatClassification(TSignal* signal, TRawFileBeatList* beats,
                                                                     const char* path)
{
    return studies_->openBeatClassification(signal, beats, path);
}

void TVclErgoDatabase::exportArchive(const StringList& studyIds, const char* archivePath)
{
    archives_->exportArchive(studyIds, archivePath);
}

int TVclErgoDatabase::importArchive(const char* archivePath)
{
    return archives_->importArchive(archivePath);
}

int TVclErgoDatabase::importArchive(ZipReader& archive)
{
    // For an archive that is already open; the overload above takes a path.
    return archives_->importArchive(archive);
}

int TVclErgoDatabase::importStudyFiles(const char* filePattern)
{
    return archives_->importStudyFiles(filePattern);
}

bool TVclErgoDatabase::getFirstStudy(Ergo::StudyData& out)
{
    return lists_->getFirstStudy(out);
}

bool TVclErgoDatabase::getNextStudy(Ergo::StudyData& out)
{
    return lists_->getNextStudy(out);
}

void TVclErgoDatabase::addPatient(Ergo::PatientData& patient)
{
    lists_->addPatient(patient);
}

void TVclErgoDatabase::updatePatient(const Ergo::PatientData& patient)
{
    lists_->updatePatient(patient);
}

void TVclErgoDatabase::deletePatient(int patientId)
{
    lists_->deletePatient(patientId);
}

bool TVclErgoDatabase::findPatient(int patientId, Ergo::PatientData& out)
{
    return lists_->findPatient(patientId, out);
}

bool TVclErgoDatabase::getFirstPatient(Ergo::PatientData& out)
{
    return lists_->getFirstPatient(out);
}

bool TVclErgoDatabase::getNextPatient(Ergo::PatientData& out)
{
    return lists_->getNextPatient(out);
}

bool TVclErgoDatabase::getProtocol(const char* name, TErgoProtocol& out)
{
    return protocols_->getProtocol(name, out);
}

void TVclErgoDatabase::saveProtocol(const char* name, const TErgoProtocol& protocol)
{
    protocols_->saveProtocol(name, protocol);
}

void TVclErgoDatabase::deleteProtocol(const char* name)
{
    protocols_->deleteProtocol(name);
}

const char* TVclErgoDatabase::getFirstProtocolName(int protocolType)
{
    return protocols_->getFirstProtocolName(protocolType);
}

const char* TVclErgoDatabase::getNextProtocolName(int protocolType)
{
    return protocols_->getNextProtocolName(protocolType);
}

void TVclErgoDatabase::saveHeadings()
{
    // Takes no data, like the other table saves below: the tables were handed their lists when
    // they were built, so an edit has to be made in those lists before the call.
    referenceTables_->saveHeadings();
}

void TVclErgoDatabase::saveAcqTemplates()
{
    referenceTables_->saveAcqTemplates();
}

const char* TVclErgoDatabase::getFirstAcqTemplate()
{
    return referenceTables_->getFirstAcqTemplate();
}

const char* TVclErgoDatabase::getNextAcqTemplate()
{
    // No position is passed in, so the table itself remembers where the walk stands. Start with
    // getFirstAcqTemplate, and do not begin a second walk before the first has ended.
    return referenceTables_->getNextAcqTemplate();
}

void TVclErgoDatabase::saveAuxTables()
{
    referenceTables_->saveAuxTables();
}

void TVclErgoDatabase::savePlansTable()
{
    referenceTables_->savePlansTable();
}

void TVclErgoDatabase::saveDoctorsTable()
{
    referenceTables_->saveDoctorsTable();
}

void TVclErgoDatabase::saveRefersTable()
{
    referenceTables_->saveRefersTable();
}

void TVclErgoDatabase::saveTreatmentTable()
{
    referenceTables_->saveTreatmentTable();
}

void TVclErgoDatabase::saveMedicationTable()
{
    referenceTables_->saveMedicationTable();
}

void TVclErgoDatabase::saveCommentsTable()
{
    referenceTables_->saveCommentsTable();
}

Ergo::EcgColorData* TVclErgoDatabase::getColorGroup(const char* name)
{
    return colors_->getColorGroup(name);
}

bool TVclErgoDatabase::copyColorGroup(const char* sourceName, const char* newName)
{
    return colors_->copyColorGroup(sourceName, newName);
}

bool TVclErgoDatabase::deleteColorGroup(const char* name)
{
    return colors_->deleteColorGroup(name);
}

void TVclErgoDatabase::saveColorTable()
{
    colors_->saveColorTable();
}

void TVclErgoDatabase::replaceColorGroups(const std::vector<Ergo::EcgColorData>& groups)
{
    colors_->replaceColorGroups(groups);
}

const char* TVclErgoDatabase::getFirstColorGroupName()
{
    return colors_->getFirstColorGroupName();
}

const char* TVclErgoDatabase::getNextColorGroupName()
{
    // The color table keeps the position of this walk too: getFirstColorGroupName has to come
    // first, and two walks cannot be mixed.
    return colors_->getNextColorGroupName();
}

std::string TVclErgoDatabase::getDefaultConfig(const char* key)
{
    // The built-in value comes from a static function and not from settings_, so what the user has
    // stored is not consulted; readConfig is the one that asks the settings.
    return SettingsStore::getDefaultConfig(key);
}

std::string TVclErgoDatabase::readConfig(const char* key)
{
    return settings_->readConfig(key);
}

void TVclErgoDatabase::writeConfig(const char* key, const char* value)
{
    settings_->writeConfig(key, value);
}

void TVclErgoDatabase::writeConfigs(const std::vector<std::pair<std::string, std::string>>& values)
{
    settings_->writeConfigs(values);
}

bool TVclErgoDatabase::readConfigFlag(const char* key)
{
    return settings_->readConfigFlag(key);
}

void TVclErgoDatabase::writeConfigFlag(const char* key, bool value)
{
    settings_->writeConfigFlag(key, value);
}
