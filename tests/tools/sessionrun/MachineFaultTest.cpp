// session-run with a machine that fails mid-test: it stops answering, garbles its answers, or its port vanishes.
// The operator is told once to drive the machine by hand, the machine gets nothing more but the stop, the main
// thread is never held by the machine, the stages still change by the recording's clock, the study keeps every
// sample and reopens, and no thread is left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "devices/ErgoSource.h"
#include "devices/controllers/OneByteTreadmillController.h"
#include "devices/controllers/SerialController.h"
#include "devices/controllers/TargetEncoding.h"
#include "session/MachineControl.h"
#include "signal/core/Signal.h"
#include "support/ThreadCount.h"
#include "tools/sessionrun/MachineRun.h"
#include "treadmill-sim/SimulatedInbraSport.h"
#include "treadmill-sim/SimulatedMarkete.h"

namespace machine_fault_test {

namespace {

using namespace std::chrono_literals;
using Fault = SimulatedTreadmill::Fault;

// What session-run reports of the longest main-thread stall, in ms; -1 when it reports none.
int reportedStallMs(const std::string& err)
{
    std::smatch found;
    return std::regex_search(err, found, std::regex("longest main-thread stall ([0-9]+) ms")) ? std::stoi(found[1])
                                                                                              : -1;
}

// The study's signal holds the recording's leads sample for sample from the frame at which recording started. The
// demonstration transport goes on where it was across the monitoring, so that frame is found by matching; the loop
// goes on from the first frame.
void expectTheRecordingWhole(TSignal& signal)
{
    static const std::vector<ErgoSource::DerivedSample> frames = derivedLeads(readFileBytes(builtRecording()));
    ASSERT_GT(signal.getSampleCount(), 0);
    EXPECT_TRUE(loopStart(signal, frames).has_value()) << "the study's signal is not the recording from any frame";
}

class MachineFaultTest : public MachineRun {
protected:
    void SetUp() override { saveProtocol("Cinta", TErgoProtocol::TREADMILL, kTreadmillPlan); }

    // The run with the machine's port unplugged, from another thread, once the machine shows it is in the first
    // exercise stage: the operator is told once and no thread is left, the machine's own included.
    template <class Machine, class... Settings>
    void expectDroppedWhenUnplugged(const std::string& kind, const std::function<bool(Machine&)>& inExercise,
                                    Settings... settings)
    {
        SCOPED_TRACE(kind);
        const int threadsBefore = threadCount();
        {
            SimulatorOnPort<Machine> line(settings...);
            std::atomic<bool> ended{false};
            std::thread unplugger([&] {
                while (!ended && !inExercise(line.machine()))
                    std::this_thread::sleep_for(1ms);
                if (!ended) line.vanish();
            });
            const ToolRun result = run("Cinta", kind, line.port());
            ended = true;
            unplugger.join();
            expectDroppedOnce(result);
        }
        EXPECT_TRUE(threadsBackTo(threadsBefore));
    }

    // The operator was told once, the protocol ran to its end by the clock and the study was saved whole.
    static void expectDroppedOnce(const ToolRun& result)
    {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(occurrences(result.err, MachineControl::kDroppedText), 1) << result.err;
        expectPlannedDurations(Printed(result.out), kTreadmillPlan);
    }
};

using Bytes = std::vector<std::uint8_t>;

Bytes oneByteCommand(std::uint8_t code, int value)
{
    Bytes bytes{code};
    const std::string digits = fourDigits(value);
    bytes.insert(bytes.end(), digits.begin(), digits.end());
    return bytes;
}

std::vector<Bytes> attempts(const Bytes& command, int count = SerialController::kAttempts)
{
    return std::vector<Bytes>(static_cast<std::size_t>(count), command);
}

std::vector<Bytes> joined(std::vector<Bytes> first, const std::vector<Bytes>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The treadmill fails from a stage on: it falls silent, garbles its answer, or sends half of it. The controller
// gives up on a command after its attempts, on the machine's own thread; a start ends at its first failed
// command. The test's stop still goes out (its first command's attempts, which fail too).
TEST_F(MachineFaultTest, ATreadmillThatFailsFromAStageIsDroppedOnceAndTheTestGoesOnWhole)
{
    // check, the start's 0 km/h, 0 % and start, then the rest's and the first exercise's targets.
    constexpr int kBeforeTheSecondExercise = 8;
    // Reads long enough that a main thread waiting for even one of them would show above a busy computer's stalls
    // (up to 0.85 s seen with twelve tests and twelve busy loops on six cores).
    ControllerTiming timing = quickMachines();
    timing.timeouts.readConstantMs = 2000;
    const FactoryTiming slowReads(timing);
    const int readTimeoutMs = timing.timeouts.readMultiplierMs + timing.timeouts.readConstantMs;
    const Bytes secondExerciseSpeed =
        oneByteCommand(0xA3, TTrackmasterTreadmillController::speedValue(kTreadmillPlan[2].speed));
    const Bytes startSpeed = oneByteCommand(0xA3, TTrackmasterTreadmillController::speedValue(0));
    const std::vector<Bytes> failedStop = attempts({0xAA});
    struct Case {
        const char* name;
        Fault fault;
        int commandsBefore;
        std::vector<Bytes> failed;  // what the machine received from then on
    };
    const Case cases[] = {
        {"silent from the second exercise stage", Fault::Silent, kBeforeTheSecondExercise,
         joined(attempts(secondExerciseSpeed), failedStop)},
        {"a wrong answer", Fault::WrongAnswer, kBeforeTheSecondExercise,
         joined(attempts(secondExerciseSpeed, 1), failedStop)},
        {"half an answer", Fault::HalfAnswer, kBeforeTheSecondExercise,
         joined(attempts(secondExerciseSpeed), failedStop)},
        {"silent from the start", Fault::Silent, 1, joined(attempts(startSpeed), failedStop)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int threadsBefore = threadCount();
        MachineOnPort line(kTrackmaster);
        line.machine().setFault(c.fault, c.commandsBefore);
        const ToolRun result = run("Cinta", kTrackmaster.typeName, line.port());
        expectDroppedOnce(result);

        std::vector<Bytes> failed;
        const std::vector<SimulatedTreadmill::LogEntry> log = line.machine().log();
        for (std::size_t entry = static_cast<std::size_t>(c.commandsBefore); entry < log.size(); ++entry)
            failed.push_back(log[entry].bytes);
        EXPECT_EQ(failed, c.failed) << "nothing after the drop but the stop";

        const int stallMs = reportedStallMs(result.err);
        ASSERT_GE(stallMs, 0) << result.err;
        EXPECT_LT(stallMs, readTimeoutMs) << "the machine held the main thread";
        std::cout << "[ stall    ] " << c.name << ": the main thread was held " << stallMs << " ms\n";

        TErgoStudy* study = database_->openStudy(std::stoi(Printed(result.out).values.at("study")));
        ASSERT_NE(study, nullptr);
        expectTheRecordingWhole(*study->getSignal());
        database_->closeStudy(study);

        line.machine().switchOff();
        EXPECT_TRUE(threadsBackTo(threadsBefore));
    }
}

// The USB adapter unplugged while the machine is in the first exercise stage. The one-byte treadmill and the
// Markete fail the next targets; the InbraSport takes targets without an answer and fails its stop byte at the
// recovery. Its sender and the Markete's worker have ended by the time the run returns.
TEST_F(MachineFaultTest, AMachineWhosePortVanishesIsDroppedOnceAndItsThreadsEnd)
{
    const int exerciseSpeed = TTrackmasterTreadmillController::speedValue(kTreadmillPlan[1].speed);
    expectDroppedWhenUnplugged<SimulatedTreadmill>(
        kTrackmaster.typeName, [&](SimulatedTreadmill& machine) { return machine.state().speed == exerciseSpeed; },
        kTrackmaster.identity, kTrackmaster.model);
    expectDroppedWhenUnplugged<SimulatedInbraSport>(
        "inbraSportTreadmillClassic", [](SimulatedInbraSport& machine) { return machine.belt().moving(); }, 15);
    expectDroppedWhenUnplugged<SimulatedMarkete>("marketeTreadmill",
                                                 [](SimulatedMarkete& machine) { return machine.state().incline > 0; });
}

}  // namespace

}  // namespace machine_fault_test
