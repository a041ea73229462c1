// session-run driving each kind of machine through a whole test: the factory's controller on a pseudo-terminal's
// slave, the simulated machine on its master logging what it took, the stages changed by the recording's clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/controllers/InbraSportThread.h"
#include "devices/controllers/KipMachinesController.h"
#include "devices/controllers/MarketeTreadmillController.h"
#include "devices/controllers/OneByteTreadmillController.h"
#include "devices/controllers/TargetEncoding.h"
#include "support/ThreadCount.h"
#include "tools/sessionrun/MachineRun.h"
#include "treadmill-sim/SimulatedInbraSport.h"
#include "treadmill-sim/SimulatedMarkete.h"

namespace machine_run_test {

namespace {

using Texts = std::vector<std::string>;

template <class Value>
std::vector<Value> withoutRepeats(const std::vector<Value>& values)
{
    std::vector<Value> kept;
    for (const Value& value : values)
        if (kept.empty() || kept.back() != value) kept.push_back(value);
    return kept;
}

// Whether every expected value comes in seen, in the same order, others between them allowed.
bool comeInOrder(const Texts& expected, const Texts& seen)
{
    auto next = seen.begin();
    for (const std::string& value : expected) {
        next = std::find(next, seen.end(), value);
        if (next == seen.end()) return false;
        ++next;
    }
    return true;
}

Texts operator+(Texts first, const Texts& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Whether seen is started, then targets in their order with some left out, each one whole, then stopped. The
// worker replaces targets it has not begun with newer ones, and the end of the protocol drops the ones still
// waiting before the stop; an unpaced replay changes stage every few tens of ms, so on a busy computer a stage can
// end before the machine's thread sent its targets (the rest's while the start still runs, the pause's while the
// first stage's still go out). Which targets the session sends, and that waiting ones are replaced, is checked
// without a replay in the protocol's and the worker's own tests.
bool takenAsPlanned(const Texts& started, const std::vector<Texts>& targets, const Texts& stopped, const Texts& seen)
{
    if (seen.size() < started.size() + stopped.size() || !std::equal(started.begin(), started.end(), seen.begin()) ||
        !std::equal(stopped.rbegin(), stopped.rend(), seen.rbegin()))
        return false;
    auto next = seen.begin() + static_cast<std::ptrdiff_t>(started.size());
    const auto end = seen.end() - static_cast<std::ptrdiff_t>(stopped.size());
    for (const Texts& planned : targets) {
        const auto size = static_cast<std::ptrdiff_t>(planned.size());
        if (end - next >= size && std::equal(planned.begin(), planned.end(), next)) next += size;
    }
    return next == end;
}

Texts actions(const SimulatedTreadmill& machine)
{
    Texts taken;
    for (const SimulatedTreadmill::LogEntry& entry : machine.log())
        taken.push_back(entry.action);
    return taken;
}

class MachineRunTest : public MachineRun {};

// The controller's start sets 0 km/h and 0 % before starting the belt, then each stage's targets follow, in ramp mode
// stage after stage of the ramp; a pause sets the speed to 0 and resuming sets it back; entering the unloaded
// recovery stops the belt once (the stop request, then the stop), and the end of the protocol sends nothing more.
// Targets the worker replaced before sending them may be missing (takenAsPlanned).
TEST_F(MachineRunTest, TheTreadmillTakesEveryStagesTargetsInOrderAndStopsOnceAtTheRecovery)
{
    const Plan ramp = {{TErgoProtocolStage::REST, 45, 0, 0, 0},       {TErgoProtocolStage::EXERCISE, 15, 2.0, 2, 0},
                       {TErgoProtocolStage::EXERCISE, 15, 2.5, 4, 0}, {TErgoProtocolStage::EXERCISE, 15, 3.0, 6, 0},
                       {TErgoProtocolStage::EXERCISE, 15, 3.5, 8, 0}, {TErgoProtocolStage::RECOVERY, 45, 0, 0, 0}};
    const Texts started = Texts{"check"} + trackmasterTargets(0, 0) + Texts{"start"};
    const Texts stopped = {"stop request", "stop"};
    const PlannedStage& firstExercise = kTreadmillPlan[1];
    struct Case {
        const char* name;
        int mode;
        const Plan& plan;
        Texts commands;
        Texts captions;
        std::vector<Texts> targets;
    };
    const Case cases[] = {
        {"stages, paused 10 s in the first exercise stage",
         TErgoProtocol::STAGE,
         kTreadmillPlan,
         {"--at", "60:pause", "--at", "70:resume"},
         {"1º Reposo", "1º Esfuerzo", "2º Esfuerzo", "1º Recuperación"},
         {trackmasterTargets(kTreadmillPlan[0]), trackmasterTargets(firstExercise),
          trackmasterTargets(0, firstExercise.incline), trackmasterTargets(firstExercise),
          trackmasterTargets(kTreadmillPlan[2]), trackmasterTargets(kTreadmillPlan[3])}},
        {"a ramp",
         TErgoProtocol::RAMP,
         ramp,
         {},
         {"Reposo", "Esfuerzo", "Esfuerzo", "Esfuerzo", "Esfuerzo", "Recuperación"},
         {trackmasterTargets(ramp[0]), trackmasterTargets(ramp[1]), trackmasterTargets(ramp[2]),
          trackmasterTargets(ramp[3]), trackmasterTargets(ramp[4]), trackmasterTargets(ramp[5])}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveProtocol(c.name, TErgoProtocol::TREADMILL, c.plan, c.mode);
        MachineOnPort line(kTrackmaster);
        const ToolRun result = run(c.name, kTrackmaster.typeName, line.port(), c.commands);
        ASSERT_EQ(result.status, 0) << result.err;

        const Printed printed(result.out);
        expectPlannedDurations(printed, c.plan);
        Texts captions;
        for (const std::vector<std::string>& row : printed.stages)
            captions.push_back(row[0]);
        EXPECT_EQ(captions, c.captions);
        const Texts taken = actions(line.machine());
        EXPECT_TRUE(takenAsPlanned(started, c.targets, stopped, taken)) << testing::PrintToString(taken);
        EXPECT_FALSE(line.machine().state().running);
    }
}

TEST_F(MachineRunTest, TheErgometerTakesEveryStagesWorkloadInOrder)
{
    const Plan plan = {{TErgoProtocolStage::REST, 45, 0, 0, 0},
                       {TErgoProtocolStage::EXERCISE, 45, 0, 0, 50},
                       {TErgoProtocolStage::EXERCISE, 45, 0, 0, 100},
                       {TErgoProtocolStage::RECOVERY, 45, 0, 0, 0}};
    saveProtocol("Bicicleta", TErgoProtocol::ERGOMETER, plan);
    MachineOnPort line(kKipErgometer);
    const ToolRun result = run("Bicicleta", kKipErgometer.typeName, line.port());
    ASSERT_EQ(result.status, 0) << result.err;

    const Printed printed(result.out);
    EXPECT_EQ(printed.values.at("type"), "ERGOMETER");
    expectPlannedDurations(printed, plan);
    EXPECT_EQ(printed.stages[2][6], "100.0");
    Texts workloads;
    for (const PlannedStage& stage : plan)
        workloads.push_back("workload " + std::to_string(TKipMachinesController::workloadValue(stage.watts)));
    EXPECT_EQ(actions(line.machine()), Texts{"start"} + workloads + Texts{"stop"});
}

// The machines with threads of their own, in two lengths.
class ThreadedMachineRunTest : public MachineRun, public ::testing::WithParamInterface<double> {};

// The InbraSport's sender repeats a frame of the current targets; the stop sends standstill and the stop byte, and
// the sender goes on with standstill until it ends with the run. The sender discards the port's queues before each
// frame, and on a pseudo-terminal that also drops what the machine has not read yet: a stop byte can be lost that
// way, so the machine's standstill, not the byte, is what is sure to come.
TEST_P(ThreadedMachineRunTest, TheInbraSportFramesCarryEveryStagesTargetsAndItsSenderEnds)
{
    const Plan plan = treadmillPlan(GetParam());
    constexpr int kModel = 1;  // the Classic's
    saveProtocol("Cinta", TErgoProtocol::TREADMILL, plan);
    const int threadsBefore = threadCount();
    SimulatorOnPort<SimulatedInbraSport> line(15);
    const ToolRun result = run("Cinta", "inbraSportTreadmillClassic", line.port());
    ASSERT_EQ(result.status, 0) << result.err;
    expectPlannedDurations(Printed(result.out), plan);

    line.machine().switchOff();
    EXPECT_TRUE(threadsBackTo(threadsBefore)) << "the sender, the acquisition and the machine have ended";
    EXPECT_FALSE(line.machine().belt().moving());
    std::vector<int> speeds;
    std::vector<int> elevations;
    int stopBytes = 0;
    for (const SimulatedInbraSport::Received& frame : line.machine().received()) {
        stopBytes += frame.stop;
        // Before the first targets the sender may send its values of creation.
        if (frame.stop || (speeds.empty() && frame.speedValue == 0)) continue;
        speeds.push_back(frame.speedValue);
        elevations.push_back(frame.elevationValue);
    }
    EXPECT_LE(stopBytes, 1);
    std::vector<int> plannedSpeeds;
    std::vector<int> plannedElevations;
    for (const PlannedStage& stage : plan) {
        plannedSpeeds.push_back(TInbraSportThread::speedValue(stage.speed, kModel));
        plannedElevations.push_back(TInbraSportThread::elevationValue(stage.incline));
    }
    EXPECT_EQ(withoutRepeats(speeds), plannedSpeeds);
    EXPECT_EQ(withoutRepeats(elevations), plannedElevations);
}

// The Markete's worker ramps the belt by at most 1 mph a cycle, so speeds between two targets come too; the inclines
// come as planned, and the stop sets both to 0 before its command. The run ends the worker.
TEST_P(ThreadedMachineRunTest, TheMarketeTakesEveryStagesTargetsInOrderAndItsWorkerEnds)
{
    const Plan plan = treadmillPlan(GetParam());
    saveProtocol("Cinta", TErgoProtocol::TREADMILL, plan);
    const int threadsBefore = threadCount();
    SimulatorOnPort<SimulatedMarkete> line;
    const ToolRun result = run("Cinta", "marketeTreadmill", line.port());
    ASSERT_EQ(result.status, 0) << result.err;
    expectPlannedDurations(Printed(result.out), plan);

    line.machine().switchOff();
    EXPECT_TRUE(threadsBackTo(threadsBefore)) << "the worker, the acquisition and the machine have ended";
    Texts speeds;
    Texts inclines;
    Texts plannedSpeeds;
    Texts plannedInclines;
    for (const PlannedStage& stage : plan) {
        plannedSpeeds.push_back("S" + MarketeTreadmillController::FormatValue(stage.speed * kMilesPerKilometre));
        plannedInclines.push_back("G" + MarketeTreadmillController::FormatValue(stage.incline));
    }
    const Texts commands = line.machine().commands();
    for (const std::string& command : commands) {
        if (command[0] == 'S') speeds.push_back(command);
        if (command[0] == 'G') inclines.push_back(command);
    }
    ASSERT_GE(commands.size(), 5u);
    EXPECT_EQ(Texts(commands.begin(), commands.begin() + 2), (Texts{"A", "B"}));
    EXPECT_TRUE(comeInOrder(plannedSpeeds, withoutRepeats(speeds))) << testing::PrintToString(withoutRepeats(speeds));
    EXPECT_EQ(withoutRepeats(inclines), plannedInclines);
    EXPECT_EQ(Texts(commands.end() - 3, commands.end()), (Texts{"S0000", "G0000", "N"}));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "N"), 1) << "stopped once";
    EXPECT_FALSE(line.machine().state().running);
}

// Three minutes of signal, and one for the sanitizer trees.
INSTANTIATE_TEST_SUITE_P(Stages, ThreadedMachineRunTest, ::testing::Values(45.0, 15.0),
                         [](const ::testing::TestParamInfo<double>& stage) {
                             return stage.param < 30 ? "OneMinute" : "ThreeMinutes";
                         });

}  // namespace

}  // namespace machine_run_test
