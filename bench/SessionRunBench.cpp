// A whole headless test as session-run runs it, in process: the build's
// demonstration recording replayed through the demonstration transport, the
// unit, the source and its thread, the driver and the stress-test manager,
// into a study of a temporary data folder, over 20 min of "Bruce" ended by
// the operator; then saved, reopened and printed. Arguments: the replay pace
// (--speed; 0 unpaced), the display filters (off, on) and the minutes of
// protocol (20; 10 and 40 at pace 300 show whether the queue's peak grows
// with the run). Counters:
// - x_realtime: seconds of protocol per second of wall time;
// - queue_peak_s: the most signal the source's queue held at once, in
//   seconds (the saves at the stage changes hold the manager up for a
//   moment, so it is at least what the source reads meanwhile);
// - queue_end_s: the signal still queued when the test ended: a block or
//   less when the chain keeps up, growing with the run when the source
//   outruns the manager;
// - acq_core_share: the acquisition thread's CPU time over the wall time;
// - main_core_share: the main thread's over the wall time (the save, the
//   classification and the printing after the test included): well under
//   one while the main thread waits on the hand-off rather than computing.
// On two cores: taskset -c 0,1 build/bench/SessionRunBench

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "BasicTypeLabels.h"
#include "ThreadCpuTime.h"
#include "devices/ErgoSource.h"
#include "session-run/CommandLine.h"
#include "session-run/TestRun.h"

namespace {

constexpr double kSampleRateHz = 1000;

std::string demonstrationRecording()
{
    // Benchmarks are built into <build>/bench, the recording into <build>/bin.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "ecg1000.bin")
        .string();
}

void wholeTest(benchmark::State& state)
{
    installBasicTypeLabels();
    const std::string pace = std::to_string(state.range(0));
    const auto protocolSeconds = static_cast<double>(state.range(2) * 60);
    std::vector<std::string> arguments = {"--speed", pace,   "--monitor",
                                          "2",       "--at", std::to_string(state.range(2) * 60) + ":end"};
    if (state.range(1) != 0) arguments.push_back("--display");
    arguments.push_back(demonstrationRecording());
    const sessionrun::CommandLine line = sessionrun::parseCommandLine(arguments);

    double wallSeconds = 0;
    double queuePeakSeconds = 0;
    double queueEndSeconds = 0;
    double acquisitionCpuSeconds = 0;
    double mainCpuSeconds = 0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        const auto start = std::chrono::steady_clock::now();
        const double mainCpuStartMs = threadCpuMilliseconds();
        sessionrun::RunHooks hooks;
        hooks.afterRun = [&](ErgoSource& source) {
            const double bytesPerSecond = ErgoSource::kSampleBytes * kSampleRateHz;
            queuePeakSeconds = static_cast<double>(source.peakQueuedBytes()) / bytesPerSecond;
            queueEndSeconds = source.available() / bytesPerSecond;
            acquisitionCpuSeconds = std::chrono::duration<double>(source.threadCpuTime()).count();
        };
        const int status = sessionrun::runTest(line, out, err, hooks);
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mainCpuSeconds = (threadCpuMilliseconds() - mainCpuStartMs) / 1e3;
        if (status != 0)
            state.SkipWithError(("session-run ended with " + std::to_string(status) + ": " + err.str()).c_str());
    }
    state.counters["x_realtime"] = protocolSeconds / wallSeconds;
    state.counters["queue_peak_s"] = queuePeakSeconds;
    state.counters["queue_end_s"] = queueEndSeconds;
    state.counters["acq_core_share"] = acquisitionCpuSeconds / wallSeconds;
    state.counters["main_core_share"] = mainCpuSeconds / wallSeconds;
}

BENCHMARK(wholeTest)
    ->ArgNames({"speed", "display", "minutes"})
    ->ArgsProduct({{20, 50, 100, 150, 200, 300, 500, 0}, {0, 1}, {20}})
    ->Args({300, 0, 10})
    ->Args({300, 0, 40})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
