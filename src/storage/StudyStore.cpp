#include "storage/StudyStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "classification/analyses/ErgoAnalysis.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "storage/EcgHeader.h"
#include "storage/RecordTexts.h"
#include "storage/ReviewAverages.h"
#include "storage/StudyAnalyses.h"
#include "storage/StudyDocument.h"
#include "storage/StudyFileNames.h"
#include "storage/StudyPatientLists.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/XmlFileErgoEventList.h"
#include "study/XmlFileErgoReportData.h"
#include "trace/Traza.h"

// Declared in the order the Part's close deletes them backwards: the members
// go in reverse, analyses first and the study last.
struct StudyStore::OpenStudy {
    std::unique_ptr<TErgoStudy> study = std::make_unique<TErgoStudy>();
    std::unique_ptr<TRawFileSignal<short>> signal;
    std::unique_ptr<TRawFileBeatList> beats;
    std::unique_ptr<TSignal> averages;  // the file, or the filtered copy the review reads
    std::unique_ptr<TRawFileBeatClassification> classes;
    std::unique_ptr<TXmlFileErgoEventList> events;
    std::unique_ptr<TXmlFileErgoReportData> report;
    std::vector<std::unique_ptr<TErgoAnalysis>> analyses;

    void attach()
    {
        study->setSignal(signal.get());
        study->setBeatList(beats.get());
        study->setBeatClassification(classes.get());
        study->setAverages(averages.get());
        study->setEventList(events.get());
        study->setReportData(report.get());
    }
};

namespace {

void trace(const std::string& text)
{
    Traza::instancia()->imprimir(0, text);
}

bool studyFileExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// A signal file holds samples past its header.
bool holdsSamples(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && status.st_size > kEcgHeaderSize;
}

bool isKnownStatus(int status)
{
    return status == TErgoStudy::NEW_STUDY || status == TErgoStudy::ACQUIRED_STUDY ||
           status == TErgoStudy::PROCESSED_STUDY;
}

// The study signal laid out as the record says, its first channels named after the leads.
std::unique_ptr<TRawFileSignal<short>> studySignal(const char* path, const Ergo::StudyData& data, int mode)
{
    auto signal =
        std::make_unique<TRawFileSignal<short>>(path, numbertext::leadingInteger(data.ECGChannels),
                                                numbertext::leadingInteger(data.ECGSamplingRate), kEcgHeaderSize, mode);
    signal->setRange(numbertext::decimalValue(data.ECGGainMin), numbertext::decimalValue(data.ECGGainMax));
    signal->setBits(numbertext::leadingInteger(data.ECGResolution));
    nameStudyLeads(*signal);
    return signal;
}

// The beat records take a new class at once, the class file at the next
// save: a crash in between leaves beats naming a class that does not list
// them, whose code the next new class would take (and a beat that leaves a
// class it is not in empties and deletes it). The class file is what the
// last save covered, so every beat it lists names its class again, and a
// beat it does not list names no class. Answers how many beats changed.
int alignBeatsWithClasses(TRawFileBeatList& beats, TRawFileBeatClassification& classes)
{
    constexpr int kUnlisted = std::numeric_limits<int>::min();
    std::vector<int> listedIn(static_cast<std::size_t>(beats.getCount()), kUnlisted);
    const auto list = [&](const TBeatClass& beatClass) {
        for (const int id : beatClass.getBeatIds())
            if (id >= 0 && id < beats.getCount()) listedIn[static_cast<std::size_t>(id)] = beatClass.getCode();
    };
    list(*classes.getDiscardedClass());
    list(*classes.getUnclassifiedClass());
    for (TBeatClass* beatClass = classes.firstClass(); beatClass != nullptr; beatClass = classes.nextClass())
        list(*beatClass);
    int changed = 0;
    for (int id = 0; id < beats.getCount(); ++id) {
        TBeat beat;
        if (!beats.getBeat(id, beat)) continue;
        const int listed = listedIn[static_cast<std::size_t>(id)];
        const int code = listed != kUnlisted ? listed : std::min(beat.getClassId(), 0);
        if (beat.getClassId() == code) continue;
        beat.setClassId(code);
        beats.updateBeat(beat);
        ++changed;
    }
    return changed;
}

// The averages file: the study signal's channels, rate, range and bits, no header.
std::unique_ptr<TRawFileSignal<short>> averagesSignal(TSignal& studySignal, const std::string& path, int mode)
{
    auto averages = std::make_unique<TRawFileSignal<short>>(path.c_str(), studySignal.getChannelCount(),
                                                            studySignal.getSampleRate(), 0, mode);
    averages->setRange(studySignal.getMinValue(), studySignal.getMaxValue());
    averages->setBits(studySignal.getBits());
    return averages;
}

std::unique_ptr<TRawFileSignal<short>> createStudySignal(const std::string& path, const Ergo::StudyData& data)
{
    return studySignal(path.c_str(), data, 1);
}

}  // namespace

StudyStore::StudyStore(std::string dataFolder, TErgoDatabase& database, StudyPatientLists& lists,
                       std::shared_ptr<const TrazaClock> clock)
    : dataFolder_(std::move(dataFolder)), database_(database), lists_(lists), clock_(std::move(clock))
{
}

StudyStore::~StudyStore() = default;

std::string StudyStore::studyFilePath(int number, const char* extension) const
{
    return dataFolder_ + "/" + studyFileName(number, extension);
}

TErgoStudy* StudyStore::createStudy(Ergo::StudyData& data)
{
    const int number = lists_.takeNumberForNewStudy();
    // Another study's files or record under this number would be emptied or shadowed.
    const bool taken =
        lists_.hasStudy(number) ||
        std::any_of(kStudyFileExtensions.begin(), kStudyFileExtensions.end(),
                    [&](const char* extension) { return studyFileExists(studyFilePath(number, extension)); });
    if (taken)
        throw Exception(
            numbertext::formatC("No se puede crear el estudio %d: ya hay un estudio con ese número.", number));
    Ergo::StudyData record = data;
    record.id = number;
    record.patientId = number;
    try {
        if (!StudyDocument::writeStudyFile(studyFilePath(number, ".study"), record, nullptr))
            throw Exception(numbertext::formatC("No se pudo crear el documento del estudio %d.", number));
        auto open = std::make_unique<OpenStudy>();
        TErgoStudy& study = *open->study;
        study.setId(number);
        study.setPatientId(number);
        study.setStatus(record.status);
        open->signal = createStudySignal(studyFilePath(number, ".ecg"), record);
        openParts(*open, false);
        study.setStudyDateTime(record.studyDateTime.c_str());
        study.setRecordingDateTime(record.recordingDateTime.c_str());
        fillInfo(study, record, patientOf(number));
        study.setInfo("heartAxis", record.HeartAxis.c_str());
        open->signal->setHeartAxis(record.HeartAxis.c_str());
        if (!writeHeader(study, *open->signal))
            throw Exception(numbertext::formatC("No se pudo escribir la cabecera del estudio %d.", number));
        open->analyses =
            StudyAnalyses::createAnalyses(study, [this](const char* key) { return database_.readConfig(key); });
        study.getRiskFactors() = database_.getRiskFactorTable();
        lists_.addStudy(record);
        data = record;
        return adopt(std::move(open));
    } catch (...) {
        for (const char* extension : kStudyFileExtensions) {
            std::error_code ignored;
            std::filesystem::remove(studyFilePath(number, extension), ignored);
        }
        throw;
    }
}

TErgoStudy* StudyStore::openStudy(int studyId)
{
    Ergo::StudyData record;
    if (!lists_.findStudy(studyId, record)) return nullptr;
    // Two sets of file objects on one study would overwrite each other's edits.
    if (isStudyOpen(studyId)) throw Exception("El estudio ya está abierto.");

    auto open = std::make_unique<OpenStudy>();
    TErgoStudy& study = *open->study;
    study.setId(record.id);
    study.setPatientId(record.patientId);
    study.setStatus(record.status);
    // The document first: nothing is made or emptied for a study whose document does not load whole.
    const std::string document = studyFilePath(studyId, ".study");
    if (!StudyDocument::readStudyXml(document, &study)) {
        trace("Error while loading the study " + document + ".");
        throw Exception(numbertext::formatC("No se pudo abrir el estudio %d: su documento está dañado.", studyId));
    }

    bool processed = record.status == TErgoStudy::PROCESSED_STUDY;
    bool newSignal = record.status == TErgoStudy::NEW_STUDY;
    const std::string signalPath = studyFilePath(studyId, ".ecg");
    if (!isKnownStatus(record.status) || (newSignal && holdsSamples(signalPath))) {
        trace(numbertext::formatC("study %d has the status %d and a signal file ", studyId, record.status) +
              signalPath + (holdsSamples(signalPath) ? " with samples" : "") + ": opened as a processed study");
        processed = true;
        newSignal = false;
    }
    open->signal = studySignal(signalPath.c_str(), record, newSignal ? 1 : 0);
    openParts(*open, processed);
    study.setStudyDateTime(record.studyDateTime.c_str());
    study.setRecordingDateTime(record.recordingDateTime.c_str());
    open->signal->setHeartAxis(record.HeartAxis.c_str());
    fillInfo(study, record, patientOf(studyId));
    if (newSignal && !writeHeader(study, *open->signal))
        throw Exception(numbertext::formatC("No se pudo escribir la cabecera del estudio %d.", studyId));
    open->analyses =
        StudyAnalyses::createAnalyses(study, [this](const char* key) { return database_.readConfig(key); });

    const int type = study.getProtocol()->getType();
    auto filtered = ReviewAverages::filteredCopy(*open->averages, *study.getProtocol(),
                                                 database_.readConfig("filter/lineNotchType").c_str(),
                                                 database_.readConfig(ReviewAverages::lowPassSettingKey(type)).c_str());
    if (filtered) {
        open->averages = std::move(filtered);
        study.averagesFiltered = true;
        open->attach();
    }
    return adopt(std::move(open));
}

void StudyStore::openParts(OpenStudy& open, bool processed)
{
    const int number = open.study->getId();
    // A processed study keeps every derived file; one missing (a study
    // exported without its classes) is made empty, as events and report are.
    const auto modeOf = [&](const std::string& path) {
        if (!processed) return 1;
        if (studyFileExists(path)) return 0;
        trace("study file " + path + " is missing: it is made empty");
        return 1;
    };
    const std::string beatsPath = studyFilePath(number, ".beats");
    open.beats = std::make_unique<TRawFileBeatList>(open.signal.get(), beatsPath.c_str(), modeOf(beatsPath));
    const std::string classPath = studyFilePath(number, ".class");
    open.classes = std::make_unique<TRawFileBeatClassification>(open.signal.get(), open.beats.get(), classPath.c_str(),
                                                                modeOf(classPath), clock_);
    if (processed) {
        if (const int changed = alignBeatsWithClasses(*open.beats, *open.classes))
            trace(numbertext::formatC("study %d: %d beats named a class no save had put them in: set back", number,
                                      changed));
    }
    const std::string averagesPath = studyFilePath(number, ".averages");
    open.averages = averagesSignal(*open.signal, averagesPath, modeOf(averagesPath));
    const int listMode = processed ? TXmlFileErgoEventList::openMode : TXmlFileErgoEventList::createMode;
    open.events = std::make_unique<TXmlFileErgoEventList>(open.signal.get(), studyFilePath(number, ".events").c_str(),
                                                          listMode, clock_);
    const std::string reportPath = studyFilePath(number, ".report");
    if (processed) {
        open.report =
            std::make_unique<TXmlFileErgoReportData>(reportPath.c_str(), TXmlFileErgoReportData::openMode, clock_);
    } else {
        // A new report starts from the default report options.
        open.report =
            std::make_unique<TXmlFileErgoReportData>(reportPath.c_str(), TXmlFileErgoReportData::createMode, clock_);
        for (const std::string& key : TErgoReportData::standardOptions())
            open.report->setOption(key.c_str(), database_.getDefaultReportOption(key.c_str()).c_str());
        if (!open.report->save()) throw Exception("No se pudo guardar el archivo '" + reportPath + "'.");
    }
    open.attach();
}

TErgoStudy* StudyStore::adopt(std::unique_ptr<OpenStudy> open)
{
    open_.push_back(std::move(open));
    return open_.back()->study.get();
}

StudyStore::OpenStudy* StudyStore::find(const TErgoStudy* study) const
{
    const auto found =
        std::find_if(open_.begin(), open_.end(), [study](const auto& open) { return open->study.get() == study; });
    return found != open_.end() ? found->get() : nullptr;
}

bool StudyStore::isStudyOpen(int studyId) const
{
    return std::any_of(open_.begin(), open_.end(),
                       [studyId](const auto& open) { return open->study->getId() == studyId; });
}

void StudyStore::fillInfo(TErgoStudy& study, const Ergo::StudyData& record, const Ergo::PatientData& patient) const
{
    for (const RecordText<Ergo::StudyData>& text : kStudyTexts)
        if (text.infoKey != nullptr) study.setInfo(text.infoKey, (record.*text.field).c_str());
    for (const RecordText<Ergo::PatientData>& text : kPatientTexts)
        study.setInfo(text.infoKey, (patient.*text.field).c_str());
}

// The study's own patient record, else the patient its signal file names:
// never another patient's record.
Ergo::PatientData StudyStore::patientOf(int studyId) const
{
    Ergo::PatientData patient;
    if (lists_.findPatient(studyId, patient)) return patient;
    if (readPatientFromEcgHeader(studyFilePath(studyId, ".ecg"), patient)) {
        trace(numbertext::formatC("study %d: no patient record, its signal file's patient taken", studyId));
        return patient;
    }
    patient = Ergo::PatientData();
    patient.id = studyId;
    return patient;
}

Ergo::StudyData StudyStore::recordOf(TErgoStudy& study) const
{
    Ergo::StudyData record;
    record.id = study.getId();
    record.patientId = study.getPatientId();
    record.status = study.getStatus();
    record.studyDateTime = study.getStudyDateTime();
    record.recordingDateTime = study.getRecordingDateTime();
    record.ECGSampleFormat = "signed short";
    if (const TSignal* signal = study.getSignal()) {
        record.ECGSamplingRate = numbertext::formatC("%i", signal->getSampleRate());
        record.ECGChannels = numbertext::formatC("%i", signal->getChannelCount());
        record.ECGResolution = numbertext::formatC("%i", signal->getBits());
        record.ECGGainMin = numbertext::formatC("%.2f", signal->getMinValue());
        record.ECGGainMax = numbertext::formatC("%.2f", signal->getMaxValue());
        record.HeartAxis = signal->getHeartAxis();
    }
    for (const RecordText<Ergo::StudyData>& text : kStudyTexts)
        if (text.infoKey != nullptr) record.*text.field = study.getInfo(text.infoKey);
    return record;
}

bool StudyStore::writeHeader(TErgoStudy& study, TRawFileSignal<short>& signal) const
{
    const std::string header = buildEcgHeader(&study);
    signal.writeHeader(header.data(), static_cast<unsigned>(header.size()));
    return !signal.hasFileError();
}

bool StudyStore::saveStudy(TErgoStudy* study)
{
    OpenStudy* open = find(study);
    if (open == nullptr) {
        trace(numbertext::formatC("study %d not saved: it is not open", study != nullptr ? study->getId() : 0));
        return false;
    }
    const Ergo::StudyData record = recordOf(*study);
    bool saved = StudyDocument::writeStudyFile(studyFilePath(record.id, ".study"), record, study);
    saved = open->signal->flush() && saved;
    saved = open->beats->flush() && saved;
    if (auto* averagesFile = dynamic_cast<TRawFileSignal<short>*>(open->averages.get()))
        saved = averagesFile->flush() && saved;
    saved = writeHeader(*study, *open->signal) && saved;
    saved = open->events->save() && saved;
    try {
        // The beat records carry a beat's new class at once: the classes must follow at every save.
        open->classes->save();
    } catch (const Exception& failure) {
        trace(failure.message());
        saved = false;
    }
    try {
        // A list in memory is what its document holds (it changes only once
        // written), and writing 500 records at every stage change costs more
        // than the rest of the save: a list is written when the save changes it.
        Ergo::StudyData listedStudy;
        if (!lists_.findStudy(record.id, listedStudy) || listedStudy != record) lists_.updateStudy(record);
        Ergo::PatientData listedPatient;
        listedPatient.id = record.id;
        const bool patientListed = lists_.findPatient(record.id, listedPatient);
        Ergo::PatientData patient = listedPatient;
        for (const RecordText<Ergo::PatientData>& text : kPatientTexts)
            patient.*text.field = study->getInfo(text.infoKey);
        if (!patientListed || patient != listedPatient) lists_.updatePatient(patient);
    } catch (const Exception& failure) {
        trace(failure.message());
        saved = false;
    }
    if (!saved) trace(numbertext::formatC("study %d: the save did not write everything", record.id));
    return saved;
}

bool StudyStore::closeStudy(TErgoStudy* study)
{
    const auto found =
        std::find_if(open_.begin(), open_.end(), [study](const auto& open) { return open->study.get() == study; });
    if (found == open_.end()) return false;
    std::unique_ptr<OpenStudy> open = std::move(*found);
    open_.erase(found);
    open->analyses.clear();
    open->report.reset();
    bool written = open->events->save();
    open->events.reset();
    try {
        open->classes->save();
    } catch (const Exception& failure) {
        trace(failure.message());
        written = false;
    }
    return written;
}

void StudyStore::deleteStudy(int studyId)
{
    if (isStudyOpen(studyId)) {
        trace(numbertext::formatC("study %d not deleted: it is open", studyId));
        return;
    }
    for (const char* extension : kStudyFileExtensions) {
        const std::string path = studyFilePath(studyId, extension);
        std::error_code error;
        std::filesystem::remove(path, error);
        if (error) trace("study file " + path + " not deleted: " + error.message());
    }
    try {
        lists_.removeStudy(studyId);
    } catch (const Exception& failure) {
        trace(failure.message());
    }
}

TRawFileSignal<short>* StudyStore::openStudySignal(const char* path, const Ergo::StudyData& data) const
{
    return studySignal(path, data, 0).release();
}

TRawFileBeatList* StudyStore::openBeatList(TSignal* signal, const char* path) const
{
    return new TRawFileBeatList(signal, path, 0);
}

TRawFileBeatClassification* StudyStore::openBeatClassification(TSignal* signal, TRawFileBeatList* beats,
                                                               const char* path) const
{
    return new TRawFileBeatClassification(signal, beats, path, TRawFileBeatClassification::openMode, clock_);
}
