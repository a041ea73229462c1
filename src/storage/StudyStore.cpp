#include "storage/StudyStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "classification/analyses/ErgoAnalysis.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "platform/FileTexts.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "platform/WriteAccess.h"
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
#include "study/DisplayFilterTypes.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoStudy.h"
#include "study/SaveFailure.h"
#include "study/XmlFileErgoEventList.h"
#include "study/XmlFileErgoReportData.h"
#include "trace/DamagedOriginal.h"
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

std::string headerNotWrittenText(int number)
{
    return filledIn(translated("No se pudo escribir la cabecera del estudio %s."), {std::to_string(number)});
}

// Said once, as the study opens: its original is kept aside now, and the close
// writes the events that were read, so the next open finds the file whole. A
// file that could not be read at all, or that is kept as it is (a study open
// read-only), is never written over.
void tellOfADamagedEventFile(TXmlFileErgoEventList& events, bool keptAsItIs)
{
    std::string text = filledIn(translated("No se pudo leer entero el archivo de eventos %s: el estudio se abre con "
                                           "los eventos que se pudieron leer (%s)."),
                                {events.getPath(), std::to_string(events.getCount())}) +
                       " ";
    try {
        const std::string copy = keptAsItIs ? std::string() : events.keepDamagedOriginal();
        text += copy.empty() ? translated("El archivo no se modificará.")
                             : filledIn(translated("El original se conserva en %s."), {copy});
    } catch (const Exception& failure) {
        text += failure.message();
    }
    notifier().showMessage(text, MessageType::Warning, MessageButtons::Ok);
}

bool studyFileExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool holdsBytes(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && status.st_size > 0;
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

// The file made by make; the Exception it throws names the file.
template <class Make>
auto openedFile(const std::string& path, Make make)
{
    try {
        return make();
    } catch (const Exception& failure) {
        throw Exception(fileNotOpenedText(path) + ": " + failure.message());
    }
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

// What opening a processed study did to its beats: codes set back to what
// the class file says, and beats the file lists nowhere taken into a fixed
// class in memory.
struct BeatAlignment {
    int codesSetBack = 0;
    int unlistedTaken = 0;
};

// The beat records take a new class at once, the class file at the next
// save: a crash in between leaves beats naming a class that does not list
// them, whose code the next new class would take (and a beat that leaves a
// class it is not in empties and deletes it). The class file is what the
// last save covered, so every beat it lists names its class again, and a
// beat it does not list names no class.
//
// A beat listed nowhere (a study recorded before its beats were classified
// after the test, or one whose class file a crash left behind) is put where
// a classification without grouping puts it: a valid beat among the
// unclassified, another among the discarded. That is done in memory only:
// the class file says the same without it, so opening leaves it as it was.
BeatAlignment alignBeatsWithClasses(TRawFileBeatList& beats, TRawFileBeatClassification& classes)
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
    BeatAlignment alignment;
    for (int id = 0; id < beats.getCount(); ++id) {
        TBeat beat;
        if (!beats.getBeat(id, beat)) continue;
        const int listed = listedIn[static_cast<std::size_t>(id)];
        const int code = listed != kUnlisted ? listed : std::min(beat.getClassId(), 0);
        if (beat.getClassId() != code) {
            beat.setClassId(code);
            beats.updateBeat(beat);
            ++alignment.codesSetBack;
        }
        if (listed != kUnlisted) continue;
        (code == 0 ? classes.getUnclassifiedClass() : classes.getDiscardedClass())->addUnlistedBeat(beat);
        ++alignment.unlistedTaken;
    }
    return alignment;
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
    return openedFile(path, [&] { return studySignal(path.c_str(), data, 1); });
}

}  // namespace

StudyStore::StudyStore(std::string dataFolder, TErgoDatabase& database, StudyPatientLists& lists,
                       SaveFailure& saveFailure, std::shared_ptr<const TrazaClock> clock)
    : dataFolder_(std::move(dataFolder)),
      database_(database),
      lists_(lists),
      saveFailure_(saveFailure),
      clock_(std::move(clock))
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
        throw Exception(filledIn(translated("No se puede crear el estudio %s: ya hay un estudio con ese número."),
                                 {std::to_string(number)}));
    Ergo::StudyData record = data;
    record.id = number;
    record.patientId = number;
    try {
        if (!StudyDocument::writeStudyFile(studyFilePath(number, ".study"), record, nullptr))
            throw Exception(
                filledIn(translated("No se pudo crear el documento del estudio %s."), {std::to_string(number)}));
        auto open = std::make_unique<OpenStudy>();
        TErgoStudy& study = *open->study;
        study.setId(number);
        study.setPatientId(number);
        study.setStatus(record.status);
        open->signal = createStudySignal(studyFilePath(number, ".ecg"), record);
        openParts(*open, Parts::New);
        study.setStudyDateTime(record.studyDateTime.c_str());
        study.setRecordingDateTime(record.recordingDateTime.c_str());
        fillInfo(study, record, patientOf(number));
        study.setInfo("heartAxis", record.HeartAxis.c_str());
        open->signal->setHeartAxis(record.HeartAxis.c_str());
        if (!writeHeader(study, *open->signal)) throw Exception(headerNotWrittenText(number));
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
    return open(studyId, false);
}

TErgoStudy* StudyStore::inspectStudy(int studyId)
{
    return open(studyId, true);
}

TErgoStudy* StudyStore::open(int studyId, bool inspect)
{
    Ergo::StudyData record;
    if (!lists_.findStudy(studyId, record)) return nullptr;
    // Two sets of file objects on one study would overwrite each other's edits.
    if (isStudyOpen(studyId)) throw Exception(translated("El estudio ya está abierto."));

    auto open = std::make_unique<OpenStudy>();
    TErgoStudy& study = *open->study;
    study.setId(record.id);
    study.setPatientId(record.patientId);
    study.setStatus(record.status);
    // The document first: nothing is made or emptied for a study whose document does not load whole.
    const std::string document = studyFilePath(studyId, ".study");
    std::optional<StudyDocumentCut> cut;
    if (!StudyDocument::readStudyXml(document, &study, &cut)) {
        trace("Error while loading the study " + document + ".");
        throw Exception(filledIn(translated("No se pudo abrir el estudio %s: su documento está dañado."),
                                 {std::to_string(studyId)}));
    }
    // Mended in memory only: the file keeps what the cut left until the study is saved.
    if (cut)
        notifier().showMessage(
            filledIn(translated("El documento del estudio %s está cortado en el byte %s, dentro de los valores de "
                                "'%s': faltan los resultados que seguían al corte."),
                     {std::to_string(studyId), std::to_string(cut->length), cut->resultName}),
            MessageType::Warning, MessageButtons::Ok);

    // Below this no beat can be found or shown: the review would fail deep in its filters.
    if (const int rateHz = numbertext::leadingInteger(record.ECGSamplingRate); rateHz < kMinimumSampleRateHz)
        throw Exception(
            filledIn(translated("No se puede abrir el estudio %s: su señal está muestreada a %s Hz, y un "
                                "ECG necesita al menos %s Hz."),
                     {std::to_string(studyId), std::to_string(rateHz), std::to_string(kMinimumSampleRateHz)}));

    // A study that refuses writes is opened as an inspection opens it: what is not stored could not be kept.
    const std::string readOnly = inspect ? std::string() : readOnlyReason(studyId);
    const bool asStored = inspect || !readOnly.empty();
    bool processed = record.status == TErgoStudy::PROCESSED_STUDY;
    bool newSignal = record.status == TErgoStudy::NEW_STUDY;
    const std::string signalPath = studyFilePath(studyId, ".ecg");
    if (asStored) {
        processed = false;
        newSignal = false;
    } else if (!isKnownStatus(record.status) || (newSignal && holdsSamples(signalPath))) {
        trace(numbertext::formatC("study %d has the status %d and a signal file ", studyId, record.status) +
              signalPath + (holdsSamples(signalPath) ? " with samples" : "") + ": opened as a processed study");
        processed = true;
        newSignal = false;
    }
    open->signal = openedFile(signalPath, [&] { return studySignal(signalPath.c_str(), record, newSignal ? 1 : 0); });
    openParts(*open, asStored                                      ? Parts::Inspected
                     : processed                                   ? Parts::Processed
                     : record.status == TErgoStudy::ACQUIRED_STUDY ? Parts::Acquired
                                                                   : Parts::New);
    study.setStudyDateTime(record.studyDateTime.c_str());
    study.setRecordingDateTime(record.recordingDateTime.c_str());
    open->signal->setHeartAxis(record.HeartAxis.c_str());
    fillInfo(study, record, patientOf(studyId));
    if (newSignal && !writeHeader(study, *open->signal)) throw Exception(headerNotWrittenText(studyId));
    open->analyses =
        StudyAnalyses::createAnalyses(study, [this](const char* key) { return database_.readConfig(key); });

    auto filtered = ReviewAverages::filteredCopy(*open->averages, *study.getProtocol(),
                                                 DisplayFilterTypes(database_, study.getProtocol()->getType()));
    if (filtered) {
        open->averages = std::move(filtered);
        study.averagesFiltered = true;
        open->attach();
    }
    if (!readOnly.empty()) {
        if (!open->events->loadedWhole()) tellOfADamagedEventFile(*open->events, true);
        study.setReadOnlyReason(readOnly);
        trace(numbertext::formatC("study %d opened read-only: ", studyId) + readOnly);
        notifier().showMessage(filledIn(translated("Estudio %s abierto sólo para lectura: %s. Se puede revisar, pero "
                                                   "no modificar."),
                                        {std::to_string(studyId), readOnly}),
                               MessageType::Warning, MessageButtons::Ok);
    }
    return adopt(std::move(open));
}

std::string StudyStore::readOnlyReason(int number) const
{
    std::vector<std::string> paths{dataFolder_};
    for (const char* extension : kStudyFileExtensions)
        if (const std::string path = studyFilePath(number, extension); studyFileExists(path)) paths.push_back(path);
    for (const std::string& path : paths)
        if (std::string refusal = writeRefusalText(path); !refusal.empty()) return refusal;
    return {};
}

void StudyStore::openParts(OpenStudy& open, Parts parts)
{
    const int number = open.study->getId();
    // A file opened as stored that is missing (a study exported without its
    // classes) is made empty.
    const bool inspected = parts == Parts::Inspected;
    const auto modeOf = [&](const std::string& path, bool stored) {
        if (!stored) return 1;
        if (studyFileExists(path)) return 0;
        if (inspected) throw Exception(fileNotOpenedText(path) + ": " + translated("no existe."));
        trace("study file " + path + " is missing: it is made empty");
        return 1;
    };
    const bool processed = parts == Parts::Processed || inspected;
    // Nothing here writes an acquired study's events and report (they may
    // come from another workstation and cannot be derived again); its
    // derived files are made anew from the signal.
    const bool textsStored = parts != Parts::New;
    if (parts == Parts::Acquired) keepDerivedFilesAside(number);
    const std::string beatsPath = studyFilePath(number, ".beats");
    open.beats = openedFile(beatsPath, [&] {
        return std::make_unique<TRawFileBeatList>(open.signal.get(), beatsPath.c_str(), modeOf(beatsPath, processed));
    });
    const std::string classPath = studyFilePath(number, ".class");
    open.classes = openedFile(classPath, [&] {
        return std::make_unique<TRawFileBeatClassification>(open.signal.get(), open.beats.get(), classPath.c_str(),
                                                            modeOf(classPath, processed), clock_);
    });
    if (parts == Parts::Processed) {
        const BeatAlignment alignment = alignBeatsWithClasses(*open.beats, *open.classes);
        if (alignment.codesSetBack > 0)
            trace(numbertext::formatC("study %d: %d beats named a class no save had put them in: set back", number,
                                      alignment.codesSetBack));
        if (alignment.unlistedTaken > 0)
            trace(numbertext::formatC("study %d: %d beats its class file lists nowhere shown unclassified or discarded",
                                      number, alignment.unlistedTaken));
    }
    const std::string averagesPath = studyFilePath(number, ".averages");
    open.averages = openedFile(
        averagesPath, [&] { return averagesSignal(*open.signal, averagesPath, modeOf(averagesPath, processed)); });
    const std::string eventsPath = studyFilePath(number, ".events");
    const int listMode = inspected                              ? TXmlFileErgoEventList::inspectMode
                         : modeOf(eventsPath, textsStored) == 0 ? TXmlFileErgoEventList::openMode
                                                                : TXmlFileErgoEventList::createMode;
    open.events = std::make_unique<TXmlFileErgoEventList>(open.signal.get(), eventsPath.c_str(), listMode, clock_);
    open.events->reportSaveFailuresTo(&saveFailure_);
    if (listMode == TXmlFileErgoEventList::openMode && !open.events->loadedWhole())
        tellOfADamagedEventFile(*open.events, false);
    const std::string reportPath = studyFilePath(number, ".report");
    if (inspected) {
        open.report =
            std::make_unique<TXmlFileErgoReportData>(reportPath.c_str(), TXmlFileErgoReportData::inspectMode, clock_);
    } else if (modeOf(reportPath, textsStored) == 0) {
        open.report =
            std::make_unique<TXmlFileErgoReportData>(reportPath.c_str(), TXmlFileErgoReportData::openMode, clock_);
    } else {
        // A new report starts from the default report options.
        open.report =
            std::make_unique<TXmlFileErgoReportData>(reportPath.c_str(), TXmlFileErgoReportData::createMode, clock_);
        for (const std::string& key : TErgoReportData::standardOptions())
            open.report->setOption(key.c_str(), database_.getDefaultReportOption(key.c_str()).c_str());
        if (!open.report->save()) throw Exception(fileNotSavedText(reportPath) + ".");
    }
    open.report->reportSaveFailuresTo(&saveFailure_);
    open.attach();
}

// The beats, averages and classes another workstation (or an earlier open)
// derived are kept beside their files before they are emptied, so they can
// still be recovered by hand. The classes name beats: without beats they hold
// nothing to keep. A copy that cannot be written whole stops the open.
void StudyStore::keepDerivedFilesAside(int number) const
{
    const std::string beatsPath = studyFilePath(number, ".beats");
    const bool beatsHeld = holdsBytes(beatsPath);
    for (const char* extension : {".beats", ".class", ".averages"}) {
        const std::string path = studyFilePath(number, extension);
        if (!holdsBytes(path) || (std::string_view(extension) == ".class" && !beatsHeld)) continue;
        const std::optional<std::string> bytes = readFileContents(path);
        if (!bytes) throw Exception(fileNotReadText(path) + ": " + systemErrorReason(errno));
        const std::string copy = DamagedOriginal::keepCopy(path, *bytes, *clock_);
        trace("study file " + path + " is made anew from the acquired signal: what it held is kept as " + copy);
    }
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

StudyStore::OpenStudy* StudyStore::openToSave(TErgoStudy* study)
{
    OpenStudy* open = find(study);
    if (open != nullptr && !study->isReadOnly()) return open;
    const int studyId = study != nullptr ? study->getId() : 0;
    if (open != nullptr) {
        trace(numbertext::formatC("study %d not saved: it is open read-only", studyId));
        saveFailure_.failed(filledIn(translated("El estudio %s está abierto sólo para lectura: %s."),
                                     {std::to_string(studyId), study->readOnlyReason()}));
        return nullptr;
    }
    trace(numbertext::formatC("study %d not saved: it is not open", studyId));
    saveFailure_.failed(numbertext::formatC("El estudio %d no está abierto.", studyId));
    return nullptr;
}

void StudyStore::writeDocument(OpenStudy& open, std::vector<std::string>& failures)
{
    TErgoStudy& study = *open.study;
    const Ergo::StudyData record = recordOf(study);
    std::string documentFailure;
    if (!StudyDocument::writeStudyFile(studyFilePath(record.id, ".study"), record, &study, &documentFailure)) {
        // What the header and the lists repeat of the document follows it: none of the edit is written elsewhere.
        failures.push_back(documentFailure);
        return;
    }
    // The header first, so the flush takes it to the disk too, and a header a full disk refused before is whole
    // again before the flush asks.
    const bool headerWritten = writeHeader(study, *open.signal);
    if (!open.signal->flush() || !headerWritten) failures.push_back(notWritten(studyFilePath(record.id, ".ecg")));
    try {
        saveListRecords(study, record);
    } catch (const Exception& failure) {
        trace(failure.message());
        failures.push_back(failure.message());
    }
}

bool StudyStore::saveStudy(TErgoStudy* study)
{
    OpenStudy* open = openToSave(study);
    if (open == nullptr) return false;
    std::vector<std::string> failures;
    writeDocument(*open, failures);
    if (!open->beats->flush()) failures.push_back(notWritten(studyFilePath(study->getId(), ".beats")));
    if (auto* averagesFile = dynamic_cast<TRawFileSignal<short>*>(open->averages.get()))
        if (!averagesFile->flush()) failures.push_back(notWritten(studyFilePath(study->getId(), ".averages")));
    saveEventsAndClasses(*open, true, failures);
    return answerSave(study->getId(), failures);
}

bool StudyStore::saveStudyDocument(TErgoStudy* study)
{
    OpenStudy* open = openToSave(study);
    if (open == nullptr) return false;
    std::vector<std::string> failures;
    writeDocument(*open, failures);
    return answerSave(study->getId(), failures);
}

// A list in memory is what its document holds (it changes only once written),
// and writing 500 records at every stage change costs more than the rest of
// the save: a list is written when the save changes it. A study or patient
// missing from its list (a list rebuilt or written meanwhile without it) is
// added back: rewriting the list without it would lose the study.
void StudyStore::saveListRecords(TErgoStudy& study, const Ergo::StudyData& record)
{
    Ergo::StudyData listedStudy;
    if (!lists_.findStudy(record.id, listedStudy)) {
        trace(numbertext::formatC("study %d was missing from the study list: added back", record.id));
        lists_.addStudy(record);
    } else if (listedStudy != record) {
        lists_.updateStudy(record);
    }
    Ergo::PatientData listedPatient;
    listedPatient.id = record.id;
    const bool patientListed = lists_.findPatient(record.id, listedPatient);
    Ergo::PatientData patient = listedPatient;
    for (const RecordText<Ergo::PatientData>& text : kPatientTexts)
        patient.*text.field = study.getInfo(text.infoKey);
    if (!patientListed) {
        trace(numbertext::formatC("patient %d was missing from the patient list: added back", record.id));
        lists_.insertPatient(patient);
    } else if (patient != listedPatient) {
        lists_.updatePatient(patient);
    }
}

void StudyStore::saveEventsAndClasses(OpenStudy& open, bool unchanged, std::vector<std::string>& failures)
{
    // A close writes only what changed: a study in a folder it cannot write to can still be reviewed.
    if ((unchanged || !open.events->isSaved()) && !open.events->save()) failures.push_back(saveFailure_.reason());
    if (!unchanged && !open.classes->hasChanges()) return;
    try {
        // The beat records carry a beat's new class at once: the classes must follow.
        open.classes->save();
    } catch (const Exception& failure) {
        trace(failure.message());
        failures.push_back(failure.message());
    }
}

bool StudyStore::answerSave(int studyId, const std::vector<std::string>& failures)
{
    if (failures.empty()) {
        saveFailure_.succeeded();
        return true;
    }
    std::string reason;
    for (const std::string& failure : failures)
        reason += (reason.empty() ? "" : "\n") + failure;
    saveFailure_.failed(reason);
    trace(numbertext::formatC("study %d: the save did not write everything", studyId));
    return false;
}

std::string StudyStore::notWritten(const std::string& path)
{
    return fileNotSavedText(path) + ".";
}

bool StudyStore::closeStudy(TErgoStudy* study)
{
    OpenStudy* open = find(study);
    if (open == nullptr) return false;
    // Nothing of it could have changed, and nothing of it could be written.
    if (study->isReadOnly()) {
        releaseStudy(study);
        return true;
    }
    // Written while still open: a close that fails leaves the study open with
    // its edits, so the user can free space and close it again.
    std::vector<std::string> failures;
    saveEventsAndClasses(*open, false, failures);
    if (!answerSave(study->getId(), failures)) return false;
    releaseStudy(study);
    return true;
}

void StudyStore::releaseStudy(TErgoStudy* study)
{
    std::erase_if(open_, [study](const auto& open) { return open->study.get() == study; });
}

std::string StudyStore::deleteStudy(int studyId)
{
    const std::string notDeleted =
        filledIn(translated("No se pudo eliminar el estudio %s: "), {std::to_string(studyId)});
    if (isStudyOpen(studyId)) {
        trace(numbertext::formatC("study %d not deleted: it is open", studyId));
        return notDeleted + translated("está abierto.");
    }
    // Every file is first moved aside, and the first that cannot be moved puts back those moved before it: a
    // delete that fails leaves the study whole, never without some of its files. What was moved aside can then
    // be removed, the folder having let it be moved.
    std::vector<std::pair<std::string, std::string>> movedAside;
    for (auto extension = kStudyFileExtensions.rbegin(); extension != kStudyFileExtensions.rend(); ++extension) {
        const std::string path = studyFilePath(studyId, *extension);
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) continue;
        // A folder in a file's place with something in it could be moved but not removed.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error)) &&
            !std::filesystem::is_empty(path, error))
            error = std::make_error_code(std::errc::directory_not_empty);
        if (!error) std::filesystem::rename(path, path + ".deleted", error);
        if (error) {
            trace("study file " + path + " not deleted: " + systemErrorReason(error.value()));
            for (auto moved = movedAside.rbegin(); moved != movedAside.rend(); ++moved) {
                std::error_code back;
                std::filesystem::rename(moved->second, moved->first, back);
                if (back) trace("study file " + moved->second + " not put back: " + systemErrorReason(back.value()));
            }
            return notDeleted +
                   filledIn(translated("no se pudo borrar '%s': %s."), {path, systemErrorReason(error.value())});
        }
        movedAside.emplace_back(path, path + ".deleted");
    }
    for (const auto& [path, aside] : movedAside) {
        std::error_code error;
        std::filesystem::remove(aside, error);
        if (error) trace("study file " + aside + " not removed: " + systemErrorReason(error.value()));
    }
    try {
        lists_.removeStudy(studyId);
    } catch (const Exception& failure) {
        trace(failure.message());
        return notDeleted + failure.message();
    }
    return {};
}

TRawFileSignal<short>* StudyStore::openStudySignal(const char* path, const Ergo::StudyData& data) const
{
    return openedFile(path != nullptr ? path : "", [&] { return studySignal(path, data, 0); }).release();
}

TRawFileBeatList* StudyStore::openBeatList(TSignal* signal, const char* path) const
{
    return openedFile(path != nullptr ? path : "", [&] { return std::make_unique<TRawFileBeatList>(signal, path, 0); })
        .release();
}

TRawFileBeatClassification* StudyStore::openBeatClassification(TSignal* signal, TRawFileBeatList* beats,
                                                               const char* path) const
{
    return openedFile(path != nullptr ? path : "",
                      [&] {
                          return std::make_unique<TRawFileBeatClassification>(
                              signal, beats, path, TRawFileBeatClassification::openMode, clock_);
                      })
        .release();
}
