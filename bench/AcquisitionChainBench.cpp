// The acquisition chain's speed, on a generator recording:
// - readFrame: the unit decoding good frames from a transport in memory;
// - acquisitionLoop: the source's thread (read, pulses, counters, lead
//   derivation, the locked 26-byte append) over the same transport;
// - driverBlock: one 1000-sample block through the driver into a live signal
//   with a do-nothing observer, through the headless main-thread dispatcher;
// - wholeChain: 60 s of signal from the unpaced unit simulator through the
//   fake USB driver, the USB transport, the unit, the source and the driver;
// - replayAtPace1: the demonstration transport's real frame rate at pace 1.
// items_per_second counts frames (samples).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TempFile.h"
#include "devices/ErgoDriver.h"
#include "devices/ErgoSimulatorConnection.h"
#include "devices/ErgoSource.h"
#include "devices/FTDIConnection.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "signal/core/BufferedSignal.h"
#include "unit-sim/FakeUsbDriver.h"
#include "unit-sim/MemoryTransport.h"

namespace {

using namespace std::chrono_literals;

constexpr ErgoDeviceTiming kNoWait{0ms};
constexpr ErgoDriverTiming kShortPoll{1ms};

// The trace lines of the runs go to a folder of their own, removed at exit.
class TraceFolder {
public:
    TraceFolder()
    {
        // mkdtemp overwrites the six X characters in place, so it gets the string's own writable
        // buffer. If it fails, folder_ stays empty, the environment is left alone and the
        // destructor deletes nothing.
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = std::string(tmp ? tmp : "/tmp") + "/ostreline-bench-XXXXXX";
        if (::mkdtemp(folder.data())) {
            folder_ = folder;
            ::setenv("OSTRELINE_COMMON_APPDATA", folder_.c_str(), 1);
        }
    }
    ~TraceFolder()
    {
        std::error_code error;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
    }

private:
    std::string folder_;
};
// At namespace scope the folder exists and the variable is set before main runs the benchmarks,
// and the removal waits until the program exits.
const TraceFolder traceFolder;

const ecgsynth::SyntheticEcg& recording()
{
    // Synthesized on the first call and then shared by the benchmarks, so they replay identical
    // frames. The callers reach it outside their timed stretch.
    static const ecgsynth::SyntheticEcg ecg = [] {
        ecgsynth::SynthOptions options;
        options.course = ecgsynth::RateCourse({{0, 70}, {30, 150}, {60, 90}});
        options.muscle = {10, 20};
        options.ectopy.ventricularProbability = 0.02;
        options.pacedSpans = {{10, 5}};
        return ecgsynth::EcgSynthesizer::synthesize(options);
    }();
    return ecg;
}

void readFrame(benchmark::State& state)
{
    unitsim::MemoryTransport transport(recording().frames, true);
    ErgoDevice unit(&transport);
    ErgoFrame frame;
    for (auto _ : state) {
        if (unit.readFrame(frame) != 0) state.SkipWithError("bad frame");
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(readFrame);

void acquisitionLoop(benchmark::State& state)
{
    constexpr int kFrames = 500'000;
    for (auto _ : state) {
        unitsim::MemoryTransport transport(recording().frames, true);
        ErgoDevice unit(&transport, kNoWait);
        ErgoSource source(&unit);
        const auto start = std::chrono::steady_clock::now();
        source.start();
        // Nothing reads from the source here, so available() grows until it covers 500,000 frames
        // of 26 bytes, 13,000,000 bytes in all. The loop only polls and yields; the work under
        // test runs on the source's thread.
        while (source.available() < kFrames * ErgoSource::kSampleBytes)
            std::this_thread::yield();
        // The clock is read before stop(), so neither building the chain nor shutting it down
        // counts towards the iteration.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        source.stop();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(acquisitionLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

// Always a second of samples waiting, none of them ever the same twice.
class EndlessSource final : public Source {
public:
    int start() override { return 0; }
    int stop() override { return 0; }
    // The answer is a constant 26,000 bytes that read() doesn't reduce, so the driver never finds
    // the source empty.
    int available() override { return 1000 * ErgoSource::kSampleBytes; }
    int read(char* dst, int n) override
    {
        // memset keeps only the low byte of fill_, so one read holds a single repeated value:
        // 0x0101 (257) in every short of the first read, 0x0202 (514) in the second. Neighbouring
        // reads differ, and the pattern comes round again after 256 reads.
        std::memset(dst, ++fill_, static_cast<std::size_t>(n));
        return n;
    }
    int nextPacemakerPulse() override { return -1; }
    void requestBaselineRestore() override {}
    bool isElectrodeOff(int) override { return false; }
    int identify() override { return 0; }
    int getChannelCount() override { return 13; }
    int getSampleRate() override { return 1000; }
    int getSampleSize() override { return 2; }
    int getResolution() override { return 12; }
    double getMinValue() override { return -5.34; }
    double getMaxValue() override { return 5.34; }
    bool hasError() override { return false; }

private:
    int fill_ = 0;
};

class CountingObserver final : public ErgoDriverObserver {
public:
    void newData(ErgoDriver*) override { ++blocks; }
    void pacemakerPulse(ErgoDriver*, int) override {}
    void communicationError(ErgoDriver*) override {}
    void errorMessage(ErgoDriver*, const std::string&) override {}
    int blocks = 0;
};

void driverBlock(benchmark::State& state)
{
    EndlessSource source;
    TBufferedSignal<short> signal(1000, 10000, 13, 1000);
    CountingObserver observer;
    // Declared after the source, signal and observer it points to, so it is destroyed before them.
    ErgoDriver driver(&source, &signal, kShortPoll);
    driver.addObserver(&observer);
    driver.start();
    for (auto _ : state) {
        // The target is relative to the current count, so blocks delivered earlier don't satisfy
        // this iteration. With 7 blocks seen it waits for the eighth, and >= also accepts several
        // arriving in one go.
        const int target = observer.blocks + 1;
        mainThread().runPendingUntil([&] { return observer.blocks >= target; }, 1ms);
    }
    driver.stop();
    state.SetItemsProcessed(state.iterations() * 1000);
}
// Real time is used because the iteration includes waiting for the driver, which this thread's CPU
// time would miss.
BENCHMARK(driverBlock)->Unit(benchmark::kMicrosecond)->UseRealTime();

void wholeChain(benchmark::State& state)
{
    constexpr int kSamples = 60'000;
    for (auto _ : state) {
        // The whole chain is rebuilt for every iteration, so the sample count starts from zero.
        // Each object refers to ones declared above it, and reverse destruction takes the chain
        // down from the driver end.
        unitsim::SimulatedUnit simulated(recording().frames);
        simulated.setPace(0);
        unitsim::FakeUsbDriver usb(simulated);
        FTDIConnection connection(usb);
        ErgoDevice unit(&connection, kNoWait);
        ErgoSource source(&unit);
        TBufferedSignal<short> signal(1000, 10000, 13, 1000);
        ErgoDriver driver(&source, &signal, kShortPoll);
        // Opening the unit comes before the clock starts, so the figure covers streaming only.
        unit.open();
        const auto start = std::chrono::steady_clock::now();
        driver.start();
        mainThread().runPendingUntil([&] { return signal.getSampleCount() >= kSamples; }, 1ms);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The driver stops first, while the connection its source reads through is still open.
        driver.stop();
        connection.close();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    // One iteration is 60,000 samples / 1000 Hz = 60 s of signal. kIsRate divides the total by the
    // measured time, here the manual one, so iterations of 0.5 s would show as 120.
    state.counters["x_real_time"] =
        benchmark::Counter(state.iterations() * kSamples / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(wholeChain)->UseManualTime()->Unit(benchmark::kMillisecond);

void replayAtPace1(benchmark::State& state)
{
    TempFile file;
    {
        std::ofstream out(file.path(), std::ios::binary);
        out.put(static_cast<char>(ErgoDevice::DEVICE_ID));
        out.write(reinterpret_cast<const char*>(recording().frames.data()),
                  static_cast<std::streamsize>(recording().frames.size()));
    }
    ErgoSimulatorConnection connection(file.path(), 1);
    ErgoDevice unit(&connection, kNoWait);
    unit.open();
    unit.start();
    ErgoFrame frame;
    for (auto _ : state)
        unit.readFrame(frame);
    state.SetItemsProcessed(state.iterations());
}
// The paced transport spends its time waiting, so wall time gives the frame rate where CPU time
// would not. The two-second minimum averages over many frames.
BENCHMARK(replayAtPace1)->UseRealTime()->MinTime(2);

}  // namespace
