#include "session/StCalipers.h"

#include <gtest/gtest.h>

#include <vector>

namespace st_calipers_test {

namespace {

TEST(StCalipersTest, StartAtTheNearestSamplesOfTheirTimes)
{
    struct Case {
        int rateHz, iso, j, st, delayMs;
    };
    for (const Case& c : {Case{1000, -50, 40, 120, 80}, Case{500, -25, 20, 60, 80}}) {
        const StCalipers calipers(c.rateHz);
        EXPECT_EQ(calipers.getIsoOffset(), c.iso) << c.rateHz;
        EXPECT_EQ(calipers.getJOffset(), c.j) << c.rateHz;
        EXPECT_EQ(calipers.getSTOffset(), c.st) << c.rateHz;
        EXPECT_EQ(calipers.getSTDelay(), c.delayMs) << c.rateHz;
    }
}

TEST(StCalipersTest, DelayIsExactForEveryDistanceAtOneKilohertz)
{
    StCalipers calipers(1000);
    calipers.setJOffset(0);
    for (int distance = 1; distance <= 999; ++distance) {
        calipers.setSTOffset(distance);
        ASSERT_EQ(calipers.getSTDelay(), distance);
    }
}

TEST(StCalipersTest, DelayTruncatesTowardZeroAtOtherRates)
{
    struct Case {
        int rateHz, j, st, delayMs;
    };
    for (const Case& c : {Case{500, 0, 1, 2}, Case{300, 0, 1, 3}, Case{300, 1, 0, -3}, Case{250, 10, 9, -4}}) {
        StCalipers calipers(c.rateHz);
        calipers.setJOffset(c.j);
        calipers.setSTOffset(c.st);
        EXPECT_EQ(calipers.getSTDelay(), c.delayMs) << c.rateHz << " " << c.st - c.j;
    }
}

// A segment of 800 values at 1000 Hz whose value at offset k from the R wave
// (index 299) is k: a reading off by one sample is off by one count.
VectorPropio rampSegment()
{
    std::vector<double> values(800);
    for (int i = 0; i < 800; ++i)
        values[static_cast<std::size_t>(i)] = i - 299;
    return VectorPropio(values.data(), 800);
}

TEST(StCalipersTest, ReadsOnlyWhatLiesOnTheSegment)
{
    struct Case {
        int iso, j, st;
        bool level, slope;
    };
    const Case cases[] = {
        {-50, 40, 120, true, true},      // the initial calipers
        {-50, 120, 120, true, false},    // J at ST: no slope
        {-50, 150, 120, true, false},    // J after ST
        {-299, 40, 500, true, true},     // first and last values of the segment
        {-300, 40, 120, false, true},    // ISO one before the segment
        {-50, -300, 120, true, false},   // J before it
        {-50, 40, 501, false, false},    // ST one past it
        {-999, 999, 999, false, false},  // as far as the window lets them go
    };
    const VectorPropio segment = rampSegment();
    const double gain = 0.25;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.iso << " " << c.j << " " << c.st);
        StCalipers calipers(1000);
        calipers.setIsoOffset(c.iso);
        calipers.setJOffset(c.j);
        calipers.setSTOffset(c.st);
        const StCalipers::Reading reading = calipers.read(segment, 299, gain);
        ASSERT_EQ(reading.level.has_value(), c.level);
        ASSERT_EQ(reading.slope.has_value(), c.slope);
        if (c.level) {
            EXPECT_DOUBLE_EQ(*reading.level, (c.st - c.iso) * gain);
        }
        if (c.slope) {  // one count per sample is 1000 counts per second
            EXPECT_DOUBLE_EQ(*reading.slope, 1000 * gain);
        }
    }
}

}  // namespace

}  // namespace st_calipers_test
