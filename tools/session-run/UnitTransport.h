#pragma once
// Where session-run's acquisition unit is, one class per kind: the recording
// replayed by the demonstration transport; the recording played by the
// simulated unit behind the fake USB driver and the real USB transport (a
// real unit's path); or the first real unit on USB. Both USB kinds get the
// settings the main window gives the unit.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "devices/ConnectionBase.h"

namespace unitsim {
class SimulatedUnit;
}

namespace sessionrun {

struct CommandLine;

// Reaches the simulated unit of a --unit-sim run before the test starts (its faults, say).
using SimulatedUnitHook = std::function<void(unitsim::SimulatedUnit&)>;

class UnitTransport {
public:
    virtual ~UnitTransport() = default;
    // Not yet opened; the unit object opens it.
    virtual ConnectionBase& connection() = 0;
    // Where in the recording a run that began at that sample of its
    // acquisition stands: the frame of the recording's loop; none for a real
    // unit.
    virtual std::optional<long long> recordingFrame(int runSample) const = 0;
};

// The transport of the command line; a flaw of the recording it can play
// goes to notices. Throws Exception with the reason when the recording
// cannot be played (missing, unreadable, empty, no whole frame).
std::unique_ptr<UnitTransport> makeUnitTransport(const CommandLine& line, const SimulatedUnitHook& hook,
                                                 std::ostream& notices);

}  // namespace sessionrun
