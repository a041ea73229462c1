// The stress-test manager's work per block during a test: 60 s of a 13-lead
// 1000 Hz recording at 170 bpm appended in blocks of 200 samples, each
// followed by the block's newData (the driver's main-thread call), with beat
// detection, automatic ST and the recording into the study's files of a real
// database (the data folder in $TMPDIR or /tmp). DisplayOff runs without
// display filters (budget 300 times real time), DefaultDisplay with the
// "50hz" notch, the "AdaptiveGaussian" low-pass and the baseline filter
// (budget 200 times). BeatChainOnly runs the detecting and averaging chain
// alone (detector, averaging low-pass, averager, refinement) on the same
// blocks: DisplayOff less it is the ST measurement, the display input's
// downsampling and the study's writes; DefaultDisplay less DisplayOff the
// display filters. The counter realtime is seconds of signal per second of
// CPU. StageChangeRamDisk and StageChangeLocalDisk time one stage change
// without a controller after 30 min recorded (budget 30 ms of CPU on a RAM
// disk; on the local disk the real time shows the fsync'd writes).
// HourResidentSize gives the resident size during a 60-min test.

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/IdleSource.h"
#include "BasicTypeLabels.h"
#include "BenchDatabase.h"
#include "devices/ErgoDevice.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "session/ErgoManager.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"

namespace {

constexpr int kLeads = 13;
constexpr int kSeconds = 60;
constexpr int kBlock = 200;

// The recording, one vector per lead.
const std::vector<std::vector<short>>& recording()
{
    static const std::vector<std::vector<short>> leads = [] {
        ecgsynth::SynthOptions options;
        options.seed = 5;
        options.course = ecgsynth::RateCourse::constant(170, kSeconds);
        const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);
        std::vector<std::vector<short>> perLead(kLeads, std::vector<short>(static_cast<std::size_t>(ecg.sampleCount)));
        for (std::size_t n = 0; n < perLead.front().size(); ++n)
            for (std::size_t lead = 0; lead < kLeads; ++lead)
                perLead[lead][n] = ecg.leads[n * kLeads + lead];
        return perLead;
    }();
    return leads;
}

TErgoProtocol oneLongStage()
{
    TErgoProtocol protocol;
    TErgoProtocolStage& stage = protocol.insertStage(0);
    stage.setPhase(TErgoProtocolStage::EXERCISE);
    stage.setDuration(600);
    return protocol;
}

// A new 13-lead 1000 Hz study of the database, with the configuration of a
// test: "50hz" notch, "AdaptiveGaussian" low-pass, automatic ST.
TErgoStudy* createStudy(BenchDatabase& database)
{
    installBasicTypeLabels();
    database.database().writeConfig("filter/lineNotchType", "50hz");
    database.database().writeConfig("filter/lowPassTypeTreadmill", "AdaptiveGaussian");
    database.database().writeConfig("process/STCalc", "auto");
    Ergo::PatientData patient;
    patient.name = "Ana";
    database.database().addPatient(patient);
    Ergo::StudyData data;
    data.status = TErgoStudy::NEW_STUDY;
    data.ECGChannels = "13";
    data.ECGSamplingRate = "1000";
    data.ECGResolution = "12";
    data.ECGGainMin = "-5.34";
    data.ECGGainMax = "5.34";
    return database.database().createStudy(data);
}

// Appends seconds of the recording (repeated as needed) to the manager's raw
// signal in blocks, each followed by the block's newData.
void feed(TErgoManager& manager, int seconds)
{
    const auto& leads = recording();
    const int length = static_cast<int>(leads.front().size());
    TSignal& raw = *manager.getSignal();
    std::vector<const short*> block(kLeads);
    for (int done = 0; done < seconds * 1000; done += kBlock) {
        const int first = done % length;
        for (std::size_t lead = 0; lead < kLeads; ++lead)
            block[lead] = leads[lead].data() + first;
        raw.appendChannelData(block.data(), kBlock);
        manager.newData(nullptr);
    }
}

void runTest(benchmark::State& state, bool displayFilters)
{
    const auto& leads = recording();
    const int length = static_cast<int>(leads.front().size());
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<BenchDatabase>(localTempFolder());
        ergoDatabase = &database->database();
        TErgoStudy* study = createStudy(*database);
        IdleSource source;  // the blocks come from the bench itself
        auto manager = std::make_unique<TErgoManager>(&source, study, oneLongStage(), database->database(), nullptr);
        manager->start(true);
        manager->setDisplayFilter(displayFilters, displayFilters, displayFilters);
        manager->startProtocol("20261212093000");
        TSignal& raw = *manager->getSignal();
        std::vector<const short*> block(kLeads);
        state.ResumeTiming();

        for (int first = 0; first + kBlock <= length; first += kBlock) {
            for (std::size_t lead = 0; lead < kLeads; ++lead)
                block[lead] = leads[lead].data() + first;
            raw.appendChannelData(block.data(), kBlock);
            manager->newData(nullptr);
        }

        state.PauseTiming();
        manager->reset();
        manager = nullptr;
        database->database().closeStudy(study);
        ergoDatabase = nullptr;
        database = nullptr;
        state.ResumeTiming();
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

void BeatChainOnly(benchmark::State& state)
{
    const auto& leads = recording();
    const int length = static_cast<int>(leads.front().size());
    LiveSignalFormat format;
    format.channelCount = kLeads;
    format.bits = ErgoDevice::kResolution;
    format.minValue = ErgoDevice::kMinValue;
    format.maxValue = ErgoDevice::kMaxValue;
    for (auto _ : state) {
        state.PauseTiming();
        auto chain = std::make_unique<LiveBeatChain>(format, nullptr);
        chain->startDetection();
        std::vector<const short*> block(kLeads);
        state.ResumeTiming();
        for (int first = 0; first + kBlock <= length; first += kBlock) {
            for (std::size_t lead = 0; lead < kLeads; ++lead)
                block[lead] = leads[lead].data() + first;
            chain->append(block.data(), kBlock);
        }
        state.PauseTiming();
        chain = nullptr;
        state.ResumeTiming();
    }
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

void DisplayOff(benchmark::State& state)
{
    runTest(state, false);
}

void DefaultDisplay(benchmark::State& state)
{
    runTest(state, true);
}

// A protocol of stages too long for the stage clock, so that only the
// benchmark's own nextStage calls close them.
TErgoProtocol manyStages(int count)
{
    TErgoProtocol protocol;
    for (int index = 0; index < count; ++index) {
        TErgoProtocolStage& stage = protocol.insertStage(index);
        stage.setPhase(TErgoProtocolStage::EXERCISE);
        stage.setDuration(100000);
    }
    return protocol;
}

constexpr int kStudyMinutes = 30;
constexpr int kStageChanges = 20;

// One stage change without a controller, on the main thread between blocks,
// of a test recorded for 30 min into a study below parent: the stage closed,
// the averages appended, the event list and the study saved (the signal and
// beat files fsync'd).
void runStageChange(benchmark::State& state, const std::string& parent)
{
    auto database = std::make_unique<BenchDatabase>(parent);
    ergoDatabase = &database->database();
    TErgoStudy* study = createStudy(*database);
    IdleSource source;
    auto manager =
        std::make_unique<TErgoManager>(&source, study, manyStages(kStageChanges + 1), database->database(), nullptr);
    manager->start(true);
    manager->setDisplayFilter(true, true, true);
    manager->startProtocol("20261212093000");
    feed(*manager, kStudyMinutes * 60);
    for (auto _ : state)
        manager->nextStage();
    if (manager->getCurrentStageIndex() != kStageChanges) state.SkipWithError("a stage change did not happen");
    manager->reset();
    manager = nullptr;
    database->database().closeStudy(study);
    ergoDatabase = nullptr;
}

void StageChangeRamDisk(benchmark::State& state)
{
    runStageChange(state, "/dev/shm");
}

void StageChangeLocalDisk(benchmark::State& state)
{
    runStageChange(state, localTempFolder());
}

// The process's resident size in MiB (VmRSS of /proc/self/status).
double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// A 60-min test fed as fast as the manager takes it, recording into the
// study's files on the local disk with the default display chain, in 3-min
// stages the stage clock changes: the counters give the resident size after
// the start and at 10, 30 and 60 min.
void HourResidentSize(benchmark::State& state)
{
    constexpr int kStageSeconds = 180;
    for (auto _ : state) {
        auto database = std::make_unique<BenchDatabase>(localTempFolder());
        ergoDatabase = &database->database();
        TErgoStudy* study = createStudy(*database);
        IdleSource source;
        TErgoProtocol protocol = manyStages(3600 / kStageSeconds + 1);
        for (int index = 0; index < protocol.getStageCount(); ++index)
            protocol.getStage(index).setDuration(kStageSeconds);
        auto manager = std::make_unique<TErgoManager>(&source, study, protocol, database->database(), nullptr);
        manager->start(true);
        manager->setDisplayFilter(true, true, true);
        manager->startProtocol("20261212093000");
        state.counters["rss_start_MiB"] = residentMiB();
        int minutes = 0;
        for (int mark : {10, 30, 60}) {
            feed(*manager, (mark - minutes) * 60);
            minutes = mark;
            state.counters["rss_" + std::to_string(mark) + "min_MiB"] = residentMiB();
        }
        state.counters["stages"] = manager->getCurrentStageIndex();
        manager->reset();
        manager = nullptr;
        database->database().closeStudy(study);
        ergoDatabase = nullptr;
    }
}

}  // namespace

BENCHMARK(BeatChainOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayOff)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(StageChangeRamDisk)->Iterations(kStageChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(StageChangeLocalDisk)->Iterations(kStageChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(HourResidentSize)->Iterations(1)->Unit(benchmark::kSecond);
