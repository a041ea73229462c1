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
// CPU. The Split benchmarks time the parts of that chain each on its own, as
// it feeds them, over the same 60 s: SplitDownsampler the 250 Hz
// downsampling, SplitDetector the downsampling and the wavelet QRS detector,
// SplitLowPass the averaging low-pass, SplitRefinement the refinement of the
// beats found, SplitAverager their addBeat calls (the low-pass being fed
// untimed between them, each beat added when the live chain adds it); the
// counter cpu_per_signal_second gives each one's cost per second of signal.
// StageChangeRamDisk and StageChangeLocalDisk time one stage change without a
// controller after 30 min recorded (budget 30 ms of CPU on a RAM
// disk; on the local disk the real time shows the fsync'd writes);
// StageChangeRamDiskHour times the stage changes of minutes 48 to 60 of a
// test in 3-min stages, when the study document is twice as long (budget
// 10 ms of CPU), StageChangeRamDiskStart those of minutes 3 to 15; their
// counters give the size of the files a stage change rewrites whole.
// HourResidentSize gives the resident size during a 60-min test.

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/IdleSource.h"
#include "BasicTypeLabels.h"
#include "BenchDatabase.h"
#include "devices/ErgoDevice.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "session/BeatRefinement.h"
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

LiveSignalFormat liveFormat()
{
    LiveSignalFormat format;
    format.channelCount = kLeads;
    format.bits = ErgoDevice::kResolution;
    format.minValue = ErgoDevice::kMinValue;
    format.maxValue = ErgoDevice::kMaxValue;
    return format;
}

void BeatChainOnly(benchmark::State& state)
{
    const auto& leads = recording();
    const int length = static_cast<int>(leads.front().size());
    for (auto _ : state) {
        state.PauseTiming();
        auto chain = std::make_unique<LiveBeatChain>(liveFormat(), nullptr);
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

// Seconds of signal per second of CPU, and seconds of CPU per second of signal.
void setSignalCounters(benchmark::State& state)
{
    const double seconds = static_cast<double>(kSeconds) * static_cast<double>(state.iterations());
    state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["cpu_per_signal_second"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Calls each block with the first sample of each of the recording's 200-sample blocks, in order.
template <class Block>
void forEachBlock(Block block)
{
    const auto& leads = recording();
    const int length = static_cast<int>(leads.front().size());
    std::vector<const short*> channels(kLeads);
    for (int first = 0; first + kBlock <= length; first += kBlock) {
        for (std::size_t lead = 0; lead < kLeads; ++lead)
            channels[lead] = leads[lead].data() + first;
        block(channels.data());
    }
}

// The raw signal as the live chain keeps it.
std::unique_ptr<TBufferedSignal<short>> rawSignal()
{
    auto raw = std::make_unique<TBufferedSignal<short>>(LiveBeatChain::kBlockSize, LiveBeatChain::kRingSize, kLeads,
                                                        LiveBeatChain::kRateHz);
    liveFormat().describe(*raw);
    return raw;
}

// The beats the live chain finds in the recording, as found and refined, each
// with the raw signal's length when the chain averaged it.
struct FoundBeats final : LiveBeatObserver {
    std::vector<TBeat> found;
    std::vector<TBeat> refined;
    std::vector<double> addedAtSec;

    void beatAveraged(LiveBeatChain& chain, const TBeat& beat) override
    {
        TBeat asFound;
        chain.getBeatList().getBeat(chain.getBeatList().getCount() - 1, asFound);
        found.push_back(asFound);
        refined.push_back(beat);
        addedAtSec.push_back(chain.getRawSignal().getDuration());
    }
};

const FoundBeats& foundBeats()
{
    static const FoundBeats beats = [] {
        FoundBeats observed;
        LiveBeatChain chain(liveFormat(), &observed);
        chain.startDetection();
        forEachBlock([&](const short* const* channels) { chain.append(channels, kBlock); });
        return observed;
    }();
    return beats;
}

void runDetection(benchmark::State& state, bool detect)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = rawSignal();
        TBufferedSignal<short> detectionSignal(LiveBeatChain::kBlockSize, LiveBeatChain::kRingSize, kLeads,
                                               LiveBeatChain::kDetectionRateHz);
        liveFormat().describe(detectionSignal);
        TIntegralDownsamplerStreamFilter<short, short> downsampler(LiveBeatChain::kRateHz /
                                                                   LiveBeatChain::kDetectionRateHz);
        downsampler.setInput(raw.get(), 0);
        downsampler.setOutput(&detectionSignal);
        TBufferedBeatList beats(raw.get(), LiveBeatChain::kBeatListCapacity);
        TOnlineWaveletQRSDetector<short> detector;
        detector.setBeatList(&beats);
        detector.start(&detectionSignal, 0, 0);
        state.ResumeTiming();
        forEachBlock([&](const short* const* channels) {
            raw->appendChannelData(channels, kBlock);
            downsampler.process();
            if (detect && detectionSignal.getDuration() >=
                              detector.getCurrentTime() + detector.getDelay() + LiveBeatChain::kDetectionStepSec)
                detector.process();
        });
        state.PauseTiming();
        if (detect && beats.getCount() != static_cast<int>(foundBeats().found.size()))
            state.SkipWithError("the detector found other beats than the live chain");
        state.ResumeTiming();
    }
    setSignalCounters(state);
}

void SplitDownsampler(benchmark::State& state)
{
    runDetection(state, false);
}

void SplitDetector(benchmark::State& state)
{
    runDetection(state, true);
}

void SplitLowPass(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = rawSignal();
        TECGLowpassStreamFilter lowPass(raw.get());
        liveFormat().describe(*lowPass.getOutputSignal());
        state.ResumeTiming();
        forEachBlock([&](const short* const* channels) {
            raw->appendChannelData(channels, kBlock);
            lowPass.process();
        });
    }
    setSignalCounters(state);
}

void SplitRefinement(benchmark::State& state)
{
    const FoundBeats& beats = foundBeats();
    auto raw = rawSignal();
    forEachBlock([&](const short* const* channels) { raw->appendChannelData(channels, kBlock); });
    std::vector<TBeat> refined;
    for (auto _ : state) {
        state.PauseTiming();
        refined = beats.found;
        state.ResumeTiming();
        for (TBeat& beat : refined)
            BeatRefinement::refineBeat(beat, *raw);
    }
    setSignalCounters(state);
    state.counters["beats"] = static_cast<double>(beats.found.size());
}

// Only the addBeat calls are timed, by the thread's CPU clock.
void SplitAverager(benchmark::State& state)
{
    const FoundBeats& beats = foundBeats();
    for (auto _ : state) {
        auto raw = rawSignal();
        TECGLowpassStreamFilter lowPass(raw.get());
        liveFormat().describe(*lowPass.getOutputSignal());
        TBufferedBeatList list(raw.get(), LiveBeatChain::kBeatListCapacity);
        TBeatAverager averager(lowPass.getOutputSignal(), &list, LiveBeatChain::kAveragedSec);
        std::size_t next = 0;
        double cpuSec = 0;
        forEachBlock([&](const short* const* channels) {
            raw->appendChannelData(channels, kBlock);
            const double now = raw->getDuration();
            const std::clock_t start = std::clock();
            // The live chain adds a block's beats before the low-pass takes the block.
            for (; next < beats.refined.size() && beats.addedAtSec[next] <= now; ++next) {
                list.addBeat(beats.found[next]);
                averager.addBeat(beats.refined[next]);
            }
            cpuSec += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            lowPass.process();
        });
        state.SetIterationTime(cpuSec);
    }
    setSignalCounters(state);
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
constexpr int kHourStageChanges = 5;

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

// Stage changes every 3 min, as the stage clock makes them, after
// untimedStages of them, then the timed ones, each after 3 min more.
void runStageChangesOf3Min(benchmark::State& state, int untimedStages)
{
    constexpr int kStageMinutes = 3;
    auto database = std::make_unique<BenchDatabase>("/dev/shm");
    ergoDatabase = &database->database();
    TErgoStudy* study = createStudy(*database);
    IdleSource source;
    auto manager = std::make_unique<TErgoManager>(&source, study, manyStages(untimedStages + kHourStageChanges + 1),
                                                  database->database(), nullptr);
    manager->start(true);
    manager->setDisplayFilter(true, true, true);
    manager->startProtocol("20261212093000");
    for (int stage = 0; stage < untimedStages; ++stage) {
        feed(*manager, kStageMinutes * 60);
        manager->nextStage();
    }
    for (auto _ : state) {
        state.PauseTiming();
        feed(*manager, kStageMinutes * 60);
        state.ResumeTiming();
        manager->nextStage();
    }
    if (manager->getCurrentStageIndex() != untimedStages + kHourStageChanges)
        state.SkipWithError("a stage change did not happen");
    // What every stage change rewrites whole.
    for (const char* extension : {".study", ".events", ".class"})
        state.counters[std::string(extension + 1) + "_kB"] =
            static_cast<double>(std::filesystem::file_size(database->file(study->getId(), extension))) / 1024.0;
    manager->reset();
    manager = nullptr;
    database->database().closeStudy(study);
    ergoDatabase = nullptr;
}

// The last of them at minute 60.
void StageChangeRamDiskHour(benchmark::State& state)
{
    runStageChangesOf3Min(state, 15);
}

// The same stage changes at minutes 3 to 15: what the hour's cost against it
// is the part that grows with the test.
void StageChangeRamDiskStart(benchmark::State& state)
{
    runStageChangesOf3Min(state, 0);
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
BENCHMARK(SplitDownsampler)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLowPass)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitRefinement)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitAverager)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayOff)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(StageChangeRamDisk)->Iterations(kStageChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(StageChangeLocalDisk)->Iterations(kStageChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(StageChangeRamDiskStart)->Iterations(kHourStageChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(StageChangeRamDiskHour)->Iterations(kHourStageChanges)->Unit(benchmark::kMillisecond);
BENCHMARK(HourResidentSize)->Iterations(1)->Unit(benchmark::kSecond);
