// The gauge clamps its position to its range and never shows Qt's busy bar.

#include <gtest/gtest.h>

#include "ui/common/Gauge.h"

namespace gauge_test {

TEST(GaugeTest, ThePositionIsClampedToTheRangeAndAnEmptyRangeShowsAnEmptyBar)
{
    struct Case {
        int max;
        int progress;
        int shownMin, shownMax, shownValue;
    };
    const Case cases[] = {
        {172, 86, 0, 172, 86},    // inside
        {172, 250, 0, 172, 172},  // above: full, not the old value
        {172, -5, 0, 172, 0},     // below
        {0, 40, 0, 1, 0},         // no extent: empty, never busy (0..0)
        {-3, 40, 0, 1, 0},
    };
    for (const Case& c : cases) {
        Gauge gauge;
        gauge.setProgress(50);
        gauge.setMaxValue(c.max);
        gauge.setProgress(c.progress);
        EXPECT_EQ(gauge.minimum(), c.shownMin) << c.max << " " << c.progress;
        EXPECT_EQ(gauge.maximum(), c.shownMax) << c.max << " " << c.progress;
        EXPECT_EQ(gauge.value(), c.shownValue) << c.max << " " << c.progress;
        EXPECT_EQ(gauge.progress(), c.progress);
    }
}

TEST(GaugeTest, ANewMaximumClampsThePositionAgain)
{
    Gauge gauge;
    gauge.setProgress(150);
    EXPECT_EQ(gauge.value(), 100);
    gauge.setMaxValue(200);
    EXPECT_EQ(gauge.value(), 150);
    gauge.setMaxValue(120);
    EXPECT_EQ(gauge.value(), 120);
}

}  // namespace gauge_test
