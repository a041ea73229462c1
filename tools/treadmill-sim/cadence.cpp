// inbrasport-cadence: drives a simulated InbraSport treadmill with the real controller and its own timing (a
// frame every 100 ms) for 100 frame periods, then prints the mean, smallest and largest period between two
// frames as the machine received them. A measurement to run by hand, not a test.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "devices/controllers/InbraSportController.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
#include "trace/Traza.h"
#include "treadmill-sim/SimulatedInbraSport.h"

namespace {

constexpr std::size_t kPeriods = 100;
constexpr int kTreadmillFactor = 15;

}  // namespace

int main()
{
    using namespace std::chrono;
    // The controller's few trace lines go to the system's temporary folder, not to the working folder.
    Traza::instancia()->setPathArchivo(std::filesystem::temp_directory_path().string() + "/");
    try {
        PseudoTerminal pty;
        SimulatedInbraSport machine(pty.masterFd(), kTreadmillFactor);
        TInbraSportController controller(pty.slavePath().c_str());
        controller.start();
        controller.setParam("speed", 5);
        if (!machine.waitForReceived(kPeriods + 1, seconds(60))) {
            std::fprintf(stderr, "inbrasport-cadence: the frames stopped coming\n");
            return 1;
        }
        controller.stop();
        const std::vector<SimulatedInbraSport::Received> frames = machine.received();
        std::vector<double> periodsMs;
        for (std::size_t i = 1; i <= kPeriods; ++i)
            periodsMs.push_back(duration<double, std::milli>(frames[i].time - frames[i - 1].time).count());
        double sum = 0;
        for (const double period : periodsMs)
            sum += period;
        const auto [least, most] = std::minmax_element(periodsMs.begin(), periodsMs.end());
        std::printf("%zu frame periods: mean %.2f ms, smallest %.2f ms, largest %.2f ms\n", kPeriods,
                    sum / static_cast<double>(kPeriods), *least, *most);
    } catch (const Exception& e) {
        std::fprintf(stderr, "inbrasport-cadence: %s\n", e.message().c_str());
        return 1;
    }
    return 0;
}
