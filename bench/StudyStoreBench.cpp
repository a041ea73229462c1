// The study store at the size of a long test: a 30-minute 13-lead 1000 Hz
// study with 4000 classified beats in a handful of classes, every trend of its
// results filled at every beat (heart rate, METs, blood pressure, double
// product, ST level and slope of the 13 leads), the per-stage arrays, a
// 13-stage protocol copy, 13 stored averaged beats of 3800 samples per lead
// and a few dozen events, among 500 studies in the lists.
//
// SaveStudy: the save the stress-test manager makes at every stage change,
// with the data folder on a RAM disk (/dev/shm when writable: the CPU part,
// budget 20 ms) and on the local disk ($TMPDIR or /tmp: the syncs' cost too);
// ListsChanged: a save that changes both lists' records, which are then
// written whole.
// OpenStudy: the open of that study with the default settings (the averages
// through the adaptive Gaussian chain; budget 1 s), and of a copy whose
// averages stay as stored (everything but that filtering; budget 100 ms);
// FilterAverages times the filtering alone. RebuildLists: both lists remade
// from 500 study documents of the big one's size (about 2 MB each, on the RAM
// disk, so read from memory) and the headers of their signal files (budget
// 5 s). Compare cpu_time (the work) with real_time (the work and the waits
// for the disk). The set-up takes some seconds and about 1 GB of the RAM
// disk, removed at exit.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/storage/SmallStudy.h"
#include "BasicTypeLabels.h"
#include "BenchDatabase.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/FileContents.h"
#include "platform/XmlFile.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "storage/EcgHeader.h"
#include "storage/ReviewAverages.h"
#include "storage/StudyDocument.h"
#include "storage/VclErgoDatabase.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kSeconds = 30 * 60;
constexpr int kBeats = 4000;
constexpr int kStages = 13;
constexpr int kAveragesWindow = 3800;  // round(3.8 s × rate)
constexpr int kAveragesFiducial = 1800;
constexpr int kEvents = 40;
constexpr int kListedStudies = 500;
constexpr int kBigStudy = 1;
constexpr int kAsStoredCopy = 2;  // the big study's files but empty averages
constexpr double kBeatPeriodSec = 0.45;
static_assert(kBeats * kBeatPeriodSec <= kSeconds);

bool writableFolder(const char* folder)
{
    return ::access(folder, W_OK | X_OK) == 0;
}

std::string ramDiskFolder()
{
    return writableFolder("/dev/shm") ? "/dev/shm" : localTempFolder();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path)
{
    return readFileContents(path).value_or(std::string());
}

// The bytes with the first `from` replaced by `to`.
std::string replacedOnce(std::string bytes, const std::string& from, const std::string& to)
{
    const std::size_t at = bytes.find(from);
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

// A QRS-like bump at the fiducial point with P and T waves around it, in counts.
double beatShape(double secondsFromFiducial, int lead)
{
    const auto bump = [&](double centre, double width, double height) {
        const double x = (secondsFromFiducial - centre) / width;
        return height * std::exp(-x * x);
    };
    const double gain = 0.6 + 0.05 * lead;
    return gain * (bump(0.0, 0.012, 900.0) + bump(-0.16, 0.025, 120.0) + bump(0.28, 0.05, 220.0));
}

// Six significant digits that vary from beat to beat, as measured values do.
double measured(double base, double spread, int i)
{
    return base + spread * std::sin(0.37 * i) + 0.001234 * (i % 97);
}

void fillSignal(TSignal& signal)
{
    // One beat period of samples per lead, repeated: the beats fall at
    // 0.2 s + k × 0.45 s.
    const int period = static_cast<int>(kBeatPeriodSec * kRateHz);
    std::vector<std::vector<short>> perLead(kLeads, std::vector<short>(static_cast<std::size_t>(kRateHz) * 9));
    for (int lead = 0; lead < kLeads; ++lead)
        for (int i = 0; i < 9 * kRateHz; ++i)
            perLead[lead][i] = static_cast<short>(beatShape((i % period) / double(kRateHz) - 0.2, lead));
    std::vector<const short*> channels;
    for (const auto& samples : perLead)
        channels.push_back(samples.data());
    for (int chunk = 0; chunk < kSeconds / 9; ++chunk)  // 9 s is a whole number of periods
        signal.appendChannelData(channels.data(), 9 * kRateHz);
}

void fillBeatsAndClasses(TErgoStudy& study)
{
    TRawFileBeatClassification& classes = *study.getBeatClassification();
    const char* labels[] = {"N", "N", "V", "S", "Q"};
    std::vector<TBeatClass*> byKind;
    for (const char* label : labels) {
        TBeatClass* beatClass = classes.createClass();
        classes.labelClass(beatClass->getCode(), label);
        byKind.push_back(beatClass);
    }
    TRawFileBeatList& beats = *study.getBeatList();
    for (int i = 0; i < kBeats; ++i) {
        const double time = 0.2 + i * kBeatPeriodSec;
        TBeat beat(i, study.getSignal());
        beat.setTime(time - 0.1);
        beat.setDuration(0.25);
        beat.setValid(true);
        beat.setBeatValue(TBeat::rrValue, kBeatPeriodSec);
        beat.setBeatValue(TBeat::meanRRValue, kBeatPeriodSec);
        beat.setBeatValue(TBeat::heartRateValue, 60.0 / kBeatPeriodSec);
        for (int lead = 0; lead < kLeads; ++lead) {
            beat.setLeadValue(lead, TBeat::fiducialColumn, time);
            beat.setLeadValue(lead, TBeat::rWaveColumn, time);
            beat.setLeadValue(lead, TBeat::qrsPolarityColumn, 1);
        }
        beats.addBeat(beat);
        const int kind = i % 50 == 0 ? 2 : i % 97 == 0 ? 3 : i % 331 == 0 ? 4 : i % 13 == 0 ? 1 : 0;
        byKind[static_cast<std::size_t>(kind)]->addBeat(i);
    }
}

void fillResults(TErgoStudy& study)
{
    TErgoResultSet& results = *study.getResultSet();
    std::vector<TTrend*> trends{&results.bpmTrend(), &results.sysBpTrend(), &results.diaBpTrend(), &results.metsTrend(),
                                &results.dpTrend()};
    for (int lead = 0; lead < kLeads; ++lead) {
        trends.push_back(&results.stLevelTrend(lead));
        trends.push_back(&results.stSlopeTrend(lead));
    }
    for (int i = 0; i < kBeats; ++i) {
        const double time = 0.2 + i * kBeatPeriodSec;
        for (std::size_t t = 0; t < trends.size(); ++t)
            trends[t]->add(time, measured(t < 5 ? 120.0 : -0.05, t < 5 ? 40.0 : 0.12, i + static_cast<int>(t)));
    }
    std::vector<TValueArray*> arrays{&results.bpmPerStage(), &results.sysBpPerStage(), &results.diaBpPerStage(),
                                     &results.metsPerStage(), &results.dpPerStage()};
    for (int lead = 0; lead < kLeads; ++lead) {
        arrays.push_back(&results.stLevelPerStage(lead));
        arrays.push_back(&results.stSlopePerStage(lead));
    }
    for (std::size_t a = 0; a < arrays.size(); ++a)
        for (int stage = 0; stage < kStages; ++stage)
            arrays[a]->setValue(stage, measured(a < 5 ? 110.0 : -0.04, a < 5 ? 30.0 : 0.1, stage));
    results.maxBpm().setValue(171.0);
    results.maxSysBp().setValue(185.0);
    results.maxDiaBp().setValue(92.0);
    results.maxMets().setValue(12.4537);
    results.maxDp().setValue(31635.0);
    results.maxVo2().setValue(43.588);
    results.predictedMaxBpm().setValue(168.0);
    results.predictedSubmaxBpm().setValue(142.8);
}

void fillProtocolAndAverages(TErgoStudy& study)
{
    TErgoProtocol& protocol = *study.getProtocol();
    protocol.setType(TErgoProtocol::TREADMILL);
    protocol.setName("Bruce");
    for (int stage = 0; stage < kStages; ++stage) {
        TErgoProtocolStage& added = protocol.insertStage(stage);
        added.setPhase(stage == 0  ? TErgoProtocolStage::REST
                       : stage < 9 ? TErgoProtocolStage::EXERCISE
                                   : TErgoProtocolStage::RECOVERY);
        added.setDuration(kSeconds / double(kStages));
        added.setTakeBP(true);
        added.setParameter("speed", 2.7 + 0.8 * stage, "km/h");
        added.setParameter("incline", 10.0 + stage, "%");
    }
    std::vector<std::vector<short>> window(kLeads, std::vector<short>(kAveragesWindow));
    std::vector<const short*> channels;
    for (int lead = 0; lead < kLeads; ++lead) {
        for (int i = 0; i < kAveragesWindow; ++i)
            window[lead][i] = static_cast<short>(beatShape((i - kAveragesFiducial) / double(kRateHz), lead));
        channels.push_back(window[lead].data());
    }
    for (int stage = 0; stage < kStages; ++stage)
        study.getAverages()->appendChannelData(channels.data(), kAveragesWindow);
}

void fillEvents(TErgoStudy& study)
{
    for (int i = 0; i < kEvents; ++i) {
        TErgoEvent* event = study.getEventList()->addEvent();
        event->setPosition(i * (kSeconds / double(kEvents)));
        event->setDuration(10.0);
        event->setDescription(i % 3 == 0 ? "Fin de etapa" : "Extrasístole ventricular");
    }
}

// The big study, made as a live test makes it and saved once; it stays open.
TErgoStudy* makeBigStudy(TVclErgoDatabase& database)
{
    installBasicTypeLabels();
    Ergo::PatientData patient;
    patient.name = "Ana";
    patient.surname = "Peña Córdoba";
    patient.city = "Rosario";
    database.addPatient(patient);
    // The study documents' tests' record: 13 leads at 1000 Hz, its texts filled.
    Ergo::StudyData data = smallStudyRecord();
    TErgoStudy* study = database.createStudy(data);
    fillSignal(*study->getSignal());
    fillBeatsAndClasses(*study);
    fillResults(*study);
    fillProtocolAndAverages(*study);
    fillEvents(*study);
    if (!database.saveStudy(study)) std::abort();
    return study;
}

// The study document and signal-file header of the big study renumbered:
// list records of their own, each with a second of samples.
void writeListedCopies(const BenchDatabase& data, const std::string& document, int first)
{
    const std::string header = readFile(data.file(kBigStudy, ".ecg")).substr(0, kEcgHeaderSize);
    const std::string samples(static_cast<std::size_t>(kLeads) * kRateHz * sizeof(short), '\0');
    for (int number = first; number <= kListedStudies; ++number) {
        const std::string n = std::to_string(number);
        std::string copy = replacedOnce(document, "id=\"1\"", "id=\"" + n + "\"");
        writeFile(data.file(number, ".study"),
                  replacedOnce(copy, "<patientId>1</patientId>", "<patientId>" + n + "</patientId>"));
        std::string renumbered =
            replacedOnce(header.substr(0, header.find('\0')), "<studyID>1</studyID>", "<studyID>" + n + "</studyID>");
        renumbered = replacedOnce(renumbered, "<patientID>1</patientID>", "<patientID>" + n + "</patientID>");
        renumbered.resize(kEcgHeaderSize, '\0');
        writeFile(data.file(number, ".ecg"), renumbered + samples);
    }
}

void rebuildLists(TVclErgoDatabase& database)
{
    database.rebuildStudyList();
    database.rebuildPatientList();
}

// On the RAM disk: the big study among 500 listed studies, the others its
// document renumbered beside a signal file of one second; the first of them
// (2) has every file of the big one but empty averages, which stay as stored.
class RamDiskStudies {
public:
    RamDiskStudies() : data_(ramDiskFolder())
    {
        study_ = makeBigStudy(data_.database());
        writeListedCopies(data_, readFile(data_.file(kBigStudy, ".study")), kAsStoredCopy);
        const std::string copyHeader = readFile(data_.file(kAsStoredCopy, ".ecg")).substr(0, kEcgHeaderSize);
        writeFile(data_.file(kAsStoredCopy, ".ecg"),
                  copyHeader + readFile(data_.file(kBigStudy, ".ecg")).substr(kEcgHeaderSize));
        for (const char* extension : {".beats", ".class", ".events", ".report"})
            std::filesystem::copy_file(data_.file(kBigStudy, extension), data_.file(kAsStoredCopy, extension));
        writeFile(data_.file(kAsStoredCopy, ".averages"), "");
        rebuildLists(data_.database());
    }

    TVclErgoDatabase& database() { return data_.database(); }
    std::string dataFolder() const { return data_.dataFolder(); }

    // The big study, open.
    TErgoStudy* openBig()
    {
        if (study_ == nullptr) study_ = database().openStudy(kBigStudy);
        return study_;
    }
    void closeBig()
    {
        if (study_ != nullptr) database().closeStudy(study_);
        study_ = nullptr;
    }

private:
    BenchDatabase data_;
    TErgoStudy* study_ = nullptr;
};

RamDiskStudies& ramDisk()
{
    static RamDiskStudies studies;
    return studies;
}

// On the local disk: the big study among 500 listed studies (the others small).
class LocalDiskStudy {
public:
    LocalDiskStudy() : data_(localTempFolder())
    {
        study_ = makeBigStudy(data_.database());
        Ergo::StudyData record;
        data_.database().getFirstStudy(record);
        tinyxml2::XMLDocument document;
        StudyDocument::buildStudyDocument(document, record, nullptr);
        writeListedCopies(data_, xmlFileBytes(document), kBigStudy + 1);
        rebuildLists(data_.database());
    }

    TVclErgoDatabase& database() { return data_.database(); }
    TErgoStudy* study() { return study_; }

private:
    BenchDatabase data_;
    TErgoStudy* study_;
};

// With listsChanged, every save changes the study's comments and the
// patient's phone number, so both lists are written; otherwise the save
// changes no list record, as at a stage change.
void saveStudy(benchmark::State& state, TVclErgoDatabase& database, TErgoStudy* study, bool listsChanged = false)
{
    int saves = 0;
    for (auto _ : state) {
        if (listsChanged) {
            ++saves;
            study->setInfo("comments", saves % 2 == 0 ? "Sin dolor" : "Dolor precordial");
            study->setInfo("patient/phoneNumber", saves % 2 == 0 ? "555 0101" : "555 0102");
        }
        if (!database.saveStudy(study)) state.SkipWithError("saveStudy failed");
    }
    Ergo::StudyData record;
    int listed = database.getFirstStudy(record) ? 1 : 0;
    while (database.getNextStudy(record))
        ++listed;
    state.counters["listed"] = listed;
}

void BM_SaveStudyRamDisk(benchmark::State& state)
{
    saveStudy(state, ramDisk().database(), ramDisk().openBig());
    state.SetLabel(ramDiskFolder());
}
BENCHMARK(BM_SaveStudyRamDisk)->Unit(benchmark::kMillisecond);

void BM_SaveStudyRamDiskListsChanged(benchmark::State& state)
{
    saveStudy(state, ramDisk().database(), ramDisk().openBig(), true);
}
BENCHMARK(BM_SaveStudyRamDiskListsChanged)->Unit(benchmark::kMillisecond);

void BM_SaveStudyLocalDisk(benchmark::State& state)
{
    static LocalDiskStudy disk;
    saveStudy(state, disk.database(), disk.study());
    state.SetLabel(localTempFolder());
}
BENCHMARK(BM_SaveStudyLocalDisk)->Unit(benchmark::kMillisecond);

void BM_RebuildLists(benchmark::State& state)
{
    RamDiskStudies& studies = ramDisk();
    for (auto _ : state)
        rebuildLists(studies.database());
    Ergo::StudyData record;
    int listed = studies.database().getFirstStudy(record) ? 1 : 0;
    while (studies.database().getNextStudy(record))
        ++listed;
    state.counters["studies"] = listed;
    state.counters["documentMB"] =
        static_cast<double>(std::filesystem::file_size(studyFile(studies.dataFolder(), kBigStudy, ".study"))) / 1e6;
}
BENCHMARK(BM_RebuildLists)->Unit(benchmark::kMillisecond);

// One open per iteration; the close that follows is not timed.
void openStudy(benchmark::State& state, int number, bool filteredExpected)
{
    RamDiskStudies& studies = ramDisk();
    studies.closeBig();
    for (auto _ : state) {
        TErgoStudy* study = studies.database().openStudy(number);
        state.PauseTiming();
        if (study == nullptr || study->averagesFiltered != filteredExpected ||
            study->getBeatList()->getCount() != kBeats || study->getResultSet()->bpmTrend().getCount() != kBeats)
            state.SkipWithError("the study did not open as expected");
        studies.database().closeStudy(study);
        state.ResumeTiming();
    }
}

void BM_OpenStudyDefaultSettings(benchmark::State& state)
{
    openStudy(state, kBigStudy, true);
}
BENCHMARK(BM_OpenStudyDefaultSettings)->Unit(benchmark::kMillisecond);

void BM_OpenStudyAveragesAsStored(benchmark::State& state)
{
    openStudy(state, kAsStoredCopy, false);
}
BENCHMARK(BM_OpenStudyAveragesAsStored)->Unit(benchmark::kMillisecond);

void BM_FilterAverages(benchmark::State& state)
{
    RamDiskStudies& studies = ramDisk();
    TErgoProtocol protocol;
    for (int stage = 0; stage < kStages; ++stage)
        protocol.insertStage(stage);
    TRawFileSignal<short> averages(studyFile(studies.dataFolder(), kBigStudy, ".averages").c_str(), kLeads, kRateHz, 0,
                                   0);
    for (auto _ : state) {
        auto filtered = ReviewAverages::filteredCopy(averages, protocol, {"50hz", "AdaptiveGaussian"});
        if (filtered == nullptr) state.SkipWithError("the averages were not filtered");
        benchmark::DoNotOptimize(filtered);
    }
}
BENCHMARK(BM_FilterAverages)->Unit(benchmark::kMillisecond);

}  // namespace
