#pragma once
// session-run's test: the unit's transport (the recording replayed, the
// recording played by the simulated unit, or the real unit), the unit opened
// and identified, its source, a patient and a processed study with the
// source's signal format, the headless operator running the protocol, the
// study saved, closed, opened again and printed.

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>

#include "devices/ErgoDevice.h"
#include "devices/controllers/MachineWorker.h"
#include "session-run/UnitTransport.h"

class ErgoSource;
class Source;
class TErgoDatabase;
class TErgoProtocol;
class TErgoStudy;

namespace sessionrun {

struct CommandLine;

// Called once the test has run, while its source still stands: how a
// benchmark reads the acquisition's figures.
using SourceProbe = std::function<void(ErgoSource&)>;

// An operator other than the headless one (a window): runs the test on the
// new study, with the machine of --controller (null without one), until it is
// done or a termination is requested; the run then marks the study
// processed, saves and closes it and prints its tables.
using TestOperator =
    std::function<void(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, TErgoDatabase& database,
                       std::unique_ptr<MachineWorker> machine, const std::atomic<bool>& interruption)>;

// What a test or a benchmark reaches of a run: the simulated unit of a
// --unit-sim run before the test starts, the source after it, the
// operator that runs the test (empty: the headless one), and the unit's
// waits (a test shortens those a replay does not need).
struct RunHooks {
    SimulatedUnitHook unit;
    SourceProbe afterRun;
    TestOperator testOperator;
    ErgoDeviceTiming unitTiming;
};

// The exit status: 0 the protocol ran to its end and the study was saved, 1
// the test ended on a failure (the tables still printed from what was
// saved), 2 the test could not start.
int runTest(const CommandLine& line, std::ostream& out, std::ostream& err, const RunHooks& hooks = {});

}  // namespace sessionrun
