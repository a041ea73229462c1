#pragma once
// session-run driving a simulated machine: short protocols with the machine's targets saved into the protocol
// table, the factory's controllers on short waits, and runs of the build's demonstration recording, unpaced, with
// the machine's kind and the pseudo-terminal's slave as --controller and --port.

#include <string>
#include <vector>

#include "devices/controllers/OneByteTreadmillController.h"
#include "study/ErgoProtocol.h"
#include "support/ShortTiming.h"
#include "support/SimulatedKinds.h"
#include "support/ThreadCount.h"
#include "tools/sessionrun/PlannedProtocol.h"
#include "tools/sessionrun/SessionRunFixture.h"
#include "tools/sessionrun/ToolRun.h"

// Rest, two exercise stages and an unloaded recovery, each of the seconds given.
inline Plan treadmillPlan(double stageSeconds)
{
    return {{TErgoProtocolStage::REST, stageSeconds, 0, 0, 0},
            {TErgoProtocolStage::EXERCISE, stageSeconds, 2.7, 10, 0},
            {TErgoProtocolStage::EXERCISE, stageSeconds, 4.0, 12, 0},
            {TErgoProtocolStage::RECOVERY, stageSeconds, 0, 0, 0}};
}

inline const Plan kTreadmillPlan = treadmillPlan(45);

// What the one-byte treadmill takes for the targets, as its log names them.
inline std::vector<std::string> trackmasterTargets(double speed, double incline)
{
    return {"speed " + std::to_string(TTrackmasterTreadmillController::speedValue(speed)),
            "incline " + std::to_string(OneByteTreadmillController::inclineValue(incline))};
}

inline std::vector<std::string> trackmasterTargets(const PlannedStage& stage)
{
    return trackmasterTargets(stage.speed, stage.incline);
}

// The waits of every kind shortened: a pause of 20 ms between attempts, 5 ms a byte and 60 ms more to read, an
// InbraSport frame every 2 ms and a Markete cycle of 2 ms. The frames and the Markete's ramp of 1 mph a cycle go by
// the wall clock, while the unpaced replay runs a 15-s stage in some tens of ms: each stage still gets frames of
// its own, and the belt reaches each stage's speed within it.
inline ControllerTiming quickMachines()
{
    ControllerTiming timing = shortTiming(20, {5, 60, 5, 60}, 2);
    timing.markete = {2, 2000, {0, 200, 2, 100}};
    return timing;
}

class MachineRun : public SessionRunFixture {
protected:
    void saveProtocol(const std::string& name, int type, const Plan& plan, int mode = TErgoProtocol::STAGE)
    {
        TErgoProtocol protocol;
        protocol.setName(name.c_str());
        protocol.setType(type);
        protocol.setMode(mode);
        appendStages(protocol, plan);
        database_->saveProtocol(name.c_str(), protocol);
    }

    // The protocol run on the machine of that kind at that port. The tool opens the folder with a database of its
    // own; the test's is opened again afterwards.
    ToolRun run(const std::string& protocol, const std::string& kind, const std::string& port,
                const std::vector<std::string>& options = {})
    {
        database_ = nullptr;
        std::vector<std::string> machineOptions = {"--protocol", protocol, "--controller", kind, "--port", port};
        machineOptions.insert(machineOptions.end(), options.begin(), options.end());
        const ToolRun result = runTool(arguments(machineOptions, builtRecording()));
        database_ = std::make_unique<TVclErgoDatabase>(clock_);
        return result;
    }

    FactoryTiming timing_{quickMachines()};
};

// The stage rows ran their planned seconds, one after the other.
inline void expectPlannedDurations(const Printed& printed, const Plan& plan)
{
    ASSERT_EQ(printed.stages.size(), plan.size());
    double start = 0;
    for (std::size_t stage = 0; stage < plan.size(); ++stage) {
        EXPECT_NEAR(std::stod(printed.stages[stage][2]), start, 1) << "stage " << stage;
        EXPECT_NEAR(std::stod(printed.stages[stage][3]), plan[stage].seconds, 1) << "stage " << stage;
        start += plan[stage].seconds;
    }
}
