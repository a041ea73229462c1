// A working unit the conversions do not know gives way to the setting's
// built-in default, traced, so the stage values can still be shown.

#include "ui/dialogs/WorkingUnits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocolStage.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"

namespace working_units_test {

namespace {

TEST(WorkingUnitsTest, AnUnknownUnitFallsBackToTheDefaultAndAKnownOneIsKept)
{
    std::filesystem::remove(std::getenv("OSTRELINE_REGISTRY"));
    writeWindowTestSettings();
    SettingsStore().writeConfig("workingUnits/treadmillSpeed", "nudos");
    SettingsStore().writeConfig("workingUnits/ergometerWorkload", "watts");
    TVclErgoDatabase database;
    TraceLines trace;
    const WorkingUnits units = readWorkingUnits(database);
    EXPECT_EQ(units.speed, "km/h");
    EXPECT_EQ(units.incline, "%");
    EXPECT_EQ(units.workload, "watts");
    ASSERT_EQ(trace.texts().size(), 1u);
    EXPECT_NE(trace.texts()[0].find("nudos"), std::string::npos);
    // The unit given back converts.
    EXPECT_NO_THROW(TErgoProtocolStage::convertFromDefaultUnits("speed", 5, units.speed.c_str()));
}

}  // namespace

}  // namespace working_units_test
