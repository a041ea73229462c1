// One answered command exchange of a treadmill controller over a
// pseudo-terminal, with a simulated machine on the other side: the work the
// main thread does per target during a test, without the machine's pauses.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/controllers/OneByteTreadmillController.h"
#include "platform/PseudoTerminal.h"
#include "treadmill-sim/SimulatedTreadmill.h"

namespace {

// The controllers trace every exchange: the lines go to a folder of the benchmark's own.
const bool traceInTempFolder = [] {
    const std::string folder = std::filesystem::temp_directory_path() / "ostreline-bench-controllers";
    std::filesystem::create_directories(folder);
    ::setenv("OSTRELINE_COMMON_APPDATA", (folder + "/").c_str(), 1);
    ::setenv("OSTRELINE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
    return true;
}();

void BM_TrackmasterSpeedExchange(benchmark::State& state)
{
    PseudoTerminal pty;
    SimulatedTreadmill machine(pty.masterFd(), '1');
    TTrackmasterTreadmillController controller(pty.slavePath().c_str());
    double speed = 3.0;
    for (auto _ : state) {
        if (!controller.setParam("speed", speed)) state.SkipWithError("the simulated machine refused a target");
        speed = speed < 10.0 ? speed + 0.1 : 3.0;
    }
}
BENCHMARK(BM_TrackmasterSpeedExchange)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
