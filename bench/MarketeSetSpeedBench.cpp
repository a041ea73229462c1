// An immediate speed target of the Markete treadmill over a pseudo-terminal,
// with a simulated treadmill on the other side and its worker running: what
// the main thread does per target during a test. The worker's cycle is long,
// so no call waits for one.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/ComConnection.h"
#include "devices/controllers/MarketeTreadmillController.h"
#include "platform/PseudoTerminal.h"
#include "treadmill-sim/SimulatedMarkete.h"

namespace {

// The driver traces every exchange: the lines go to a folder of the benchmark's own.
const bool traceInTempFolder = [] {
    const std::string folder = std::filesystem::temp_directory_path() / "ostreline-bench-markete";
    std::filesystem::create_directories(folder);
    ::setenv("OSTRELINE_COMMON_APPDATA", (folder + "/").c_str(), 1);
    ::setenv("OSTRELINE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
    return true;
}();

void BM_MarketeImmediateSetSpeed(benchmark::State& state)
{
    PseudoTerminal pty;
    SimulatedMarkete machine(pty.masterFd());
    ComConnection port;
    port.setPort(pty.slavePath());
    if (port.open() != 0) state.SkipWithError("the pseudo-terminal did not open");
    MarketeTreadmillController driver(&port);
    driver.Initialize();
    if (driver.Start() != 0) state.SkipWithError("the simulated treadmill did not start");
    double speed = 0.5;
    for (auto _ : state) {
        if (driver.SetSpeed(speed) != 0) state.SkipWithError("a speed was not sent");
        speed = speed == 0.5 ? 1.0 : 0.5;  // within a mile per hour of the last: sent at once
    }
    driver.Stop();
    port.close();
}
BENCHMARK(BM_MarketeImmediateSetSpeed)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
