// The pacemaker pulses of a study as the review strips read them.

#include "ui/review/PacemakerAdapter.h"

#include <gtest/gtest.h>

#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

namespace pacemaker_adapter_test {

TEST(PacemakerAdapterTest, GivesTheStudysPulseTimesAndZeroOutsideThem)
{
    TErgoStudy study;
    TValueArray& pulses = study.getResultSet()->pacemakerPulses();
    pulses.setValue(0, 0.25);
    pulses.setValue(1, 1.5);
    pulses.setValue(2, 3600.125);
    TPacemakerAdapter adapter(&study);

    EXPECT_EQ(adapter.count(), 3);
    const std::pair<int, double> times[] = {{0, 0.25}, {1, 1.5}, {2, 3600.125}, {-1, 0}, {3, 0}, {1000, 0}};
    for (const auto& [i, seconds] : times)
        EXPECT_DOUBLE_EQ(adapter.time(i), seconds) << i;

    // Pulses recorded after the adapter was made are read too: it holds the study's list, not a copy.
    pulses.setValue(3, 3601);
    EXPECT_EQ(adapter.count(), 4);
    EXPECT_DOUBLE_EQ(adapter.time(3), 3601);
}

TEST(PacemakerAdapterTest, MarksStartHiddenAndFollowTheOwnersSwitch)
{
    TErgoStudy study;
    TPacemakerAdapter adapter(&study);
    EXPECT_FALSE(adapter.isVisible());
    for (bool visible : {true, true, false, true}) {
        adapter.setVisible(visible);
        EXPECT_EQ(adapter.isVisible(), visible);
    }
}

TEST(PacemakerAdapterTest, NoStudyOrNoPulsesGiveNothingToDraw)
{
    TErgoStudy empty;
    TPacemakerAdapter withoutPulses(&empty);
    EXPECT_EQ(withoutPulses.count(), 0);
    EXPECT_DOUBLE_EQ(withoutPulses.time(0), 0);

    TPacemakerAdapter withoutResult(nullptr);
    EXPECT_EQ(withoutResult.count(), 0);
    EXPECT_DOUBLE_EQ(withoutResult.time(0), 0);
    withoutResult.setVisible(true);
    EXPECT_TRUE(withoutResult.isVisible());
}

}  // namespace pacemaker_adapter_test
