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
// CPU.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BasicTypeLabels.h"
#include "devices/ErgoDevice.h"
#include "devices/Source.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "session/ErgoManager.h"
#include "storage/VclErgoDatabase.h"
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

// The blocks come from the bench itself: the source only describes the unit.
class DescribedSource final : public Source {
public:
    int start() override { return 0; }
    int stop() override { return 0; }
    int available() override { return 0; }
    int read(char*, int) override { return 0; }
    int nextPacemakerPulse() override { return -1; }
    void requestBaselineRestore() override {}
    bool isElectrodeOff(int) override { return false; }
    int identify() override { return 0; }
    int getChannelCount() override { return kLeads; }
    int getSampleRate() override { return 1000; }
    int getSampleSize() override { return 2; }
    int getResolution() override { return ErgoDevice::kResolution; }
    double getMinValue() override { return ErgoDevice::kMinValue; }
    double getMaxValue() override { return ErgoDevice::kMaxValue; }
    bool hasError() override { return false; }
};

// A database over its own data folder, removed at exit.
class BenchDatabase {
public:
    BenchDatabase()
    {
        const char* parent = std::getenv("TMPDIR");
        std::string pattern = std::string(parent != nullptr ? parent : "/tmp") + "/ostreline-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        ::setenv("OSTRELINE_COMMON_APPDATA", (root_ + "/").c_str(), 1);
        ::setenv("OSTRELINE_REGISTRY", (root_ + "/registry.ini").c_str(), 1);
        database_ = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database_.get();
    }
    ~BenchDatabase()
    {
        ergoDatabase = nullptr;
        database_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    TVclErgoDatabase& database() { return *database_; }

private:
    std::string root_;
    std::unique_ptr<TVclErgoDatabase> database_;
};

TErgoProtocol oneLongStage()
{
    TErgoProtocol protocol;
    TErgoProtocolStage& stage = protocol.insertStage(0);
    stage.setPhase(TErgoProtocolStage::EXERCISE);
    stage.setDuration(600);
    return protocol;
}

void runTest(benchmark::State& state, bool displayFilters)
{
    installBasicTypeLabels();
    const auto& leads = recording();
    const int length = static_cast<int>(leads.front().size());
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<BenchDatabase>();
        database->database().writeConfig("filter/lineNotchType", "50hz");
        database->database().writeConfig("filter/lowPassTypeTreadmill", "AdaptiveGaussian");
        database->database().writeConfig("process/STCalc", "auto");
        Ergo::PatientData patient;
        patient.name = "Ana";
        database->database().addPatient(patient);
        Ergo::StudyData data;
        data.status = TErgoStudy::NEW_STUDY;
        data.ECGChannels = "13";
        data.ECGSamplingRate = "1000";
        data.ECGResolution = "12";
        data.ECGGainMin = "-5.34";
        data.ECGGainMax = "5.34";
        TErgoStudy* study = database->database().createStudy(data);
        DescribedSource source;
        auto manager = std::make_unique<TErgoManager>(&source, study, oneLongStage(), nullptr);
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

}  // namespace

BENCHMARK(BeatChainOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayOff)->Unit(benchmark::kMillisecond);
BENCHMARK(DefaultDisplay)->Unit(benchmark::kMillisecond);
