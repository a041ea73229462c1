/*
 * Checks trends, which are series of time and value pairs, and group trends, which accumulate into
 * equal time slots laid out by init. Plain trends are filled by add or addSorted and compared as
 * whole series; their edition number tells a reader whether earlier points may have changed. Group
 * trends answer through the same interface, but a time there selects a slot by truncated division
 * by the slot width, and times outside the slots are dropped.
 */
#include "signal/results/Trend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "signal/results/CountGroupTrend.h"
#include "signal/results/SumGroupTrend.h"

namespace trend_test {

namespace {

using Series = std::vector<std::pair<double, double>>;

Series seriesOf(const TTrend& trend)
{
    Series series;
    for (int i = 0; i < trend.getCount(); ++i)
        series.emplace_back(trend.getTime(i), trend.getValue(i));
    return series;
}

TEST(TrendTest, StartsEmptyAppendsAndClears)
{
    TTrend trend(0, "BPM_TREND");
    EXPECT_EQ(trend.getCount(), 0);
    trend.add(2.0, 70.0);
    trend.add(1.0, 80.0);  // add keeps the order it is given
    EXPECT_EQ(seriesOf(trend), (Series{{2.0, 70.0}, {1.0, 80.0}}));
    trend.setValue(1, 81.0);
    EXPECT_EQ(trend.getValue(1), 81.0);
    trend.clear();
    EXPECT_EQ(trend.getCount(), 0);
}

// Equal times keep arrival order: the pair {2, 5} goes behind {2, 2} and {2, 3} but ahead of {3,
// 4}.
TEST(TrendTest, AddSortedPlacesEachPairAfterEveryEarlierOrEqualTime)
{
    struct Case {
        const char* what;
        Series added;  // through addSorted
        Series expected;
    };
    const Case cases[] = {
        {"out of order", {{1, 10}, {3, 30}, {2, 20}}, {{1, 10}, {2, 20}, {3, 30}}},
        {"equal times keep arrival order", {{2, 1}, {2, 2}}, {{2, 1}, {2, 2}}},
        {"moves back several places",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0.5, 5}},
         {{0.5, 5}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"after the equal ones", {{1, 1}, {2, 2}, {2, 3}, {3, 4}, {2, 5}}, {{1, 1}, {2, 2}, {2, 3}, {2, 5}, {3, 4}}},
        {"single", {{5, 1}}, {{5, 1}}},
    };
    for (const auto& c : cases) {
        TTrend trend(0, "t");
        for (const auto& [time, value] : c.added)
            trend.addSorted(time, value);
        EXPECT_EQ(seriesOf(trend), c.expected) << c.what;
    }
}

// addSorted relies on the trend being in time order already. Here add leaves 2 before 1; the
// following addSorted puts those two right, but its own time 0 stays last.
TEST(TrendTest, AddSortedRepairsOnlyTheFirstInversionOfEachPass)
{
    TTrend trend(0, "t");
    trend.add(2, 20);
    trend.add(1, 10);
    trend.addSorted(0, 0);
    EXPECT_EQ(seriesOf(trend), (Series{{1, 10}, {2, 20}, {0, 0}}));
}

// A writer that keeps a trend's text formats only the points of a trend
// whose edition it saw before: any change but an append must show.
TEST(TrendTest, TheEditionStaysOnlyWhilePointsAreAppended)
{
    const struct {
        const char* change;
        std::function<void(TTrend&)> make;
        bool stays;
    } changes[] = {
        {"a point added", [](TTrend& t) { t.add(0.5, 1.0); }, true},
        {"a point sorted in at the end", [](TTrend& t) { t.addSorted(9.0, 1.0); }, true},
        {"a point sorted in before the last", [](TTrend& t) { t.addSorted(2.5, 1.0); }, false},
        {"a value set", [](TTrend& t) { t.setValue(0, 5.0); }, false},
        {"cleared", [](TTrend& t) { t.clear(); }, false},
        {"assigned another trend", [](TTrend& t) { t = TTrend(0, "other"); }, false},
    };
    for (const auto& change : changes) {
        TTrend trend(0, "t");
        // Points at 1 and 3 let 2.5 fall between them and 9 land at the end. What counts is the
        // place, not the time: add(0.5) still appends and keeps the edition.
        trend.add(1.0, 10.0);
        trend.add(3.0, 30.0);
        const std::uint64_t before = trend.getEdition();
        change.make(trend);
        // Zero is what a group trend reports, so a plain trend must not return it even after a
        // clear or an assignment.
        EXPECT_NE(trend.getEdition(), 0U) << change.change;
        EXPECT_EQ(trend.getEdition() == before, change.stays) << change.change;
    }
    // A copy grows apart from its original.
    TTrend original(0, "t");
    // Even a copy of an empty trend gets an edition of its own, so text kept for one is not taken
    // for the other's.
    const TTrend copy(original);
    EXPECT_NE(copy.getEdition(), original.getEdition());
    // Groups accumulate in place: a group trend tells nothing.
    TCountGroupTrend groups(0, "g");
    EXPECT_EQ(groups.getEdition(), 0U);
}

class CountGroupTrendTest : public ::testing::Test {
protected:
    CountGroupTrendTest() { hourly.init(3600.0, 24); }
    TCountGroupTrend hourly{0, "PAUSE_PER_HOUR"};
};

// The slot is time / 3600 truncated: 3599.9 gives 0, 3600 gives 1, and -0.5 also gives 0, while
// -3600 gives -1 and is dropped. NaN, the infinities and 1e300 have no int value, and converting
// them is undefined in C++, so they must be rejected before the cast. The added 123 is ignored, as
// each item counts as 1.
TEST_F(CountGroupTrendTest, CountsItemsIntoTheGroupOfTheirTimeTruncatedTowardZero)
{
    struct Case {
        double timeSec;
        int group;  // -1: dropped
    };
    const Case cases[] = {
        {3599.9, 0},  {3600.0, 1}, {86400.0, -1},  {86399.99, 23},  {-0.5, 0},   {-3600.0, -1},
        {-3599.0, 0}, {NAN, -1},   {INFINITY, -1}, {-INFINITY, -1}, {1e300, -1},
    };
    for (const auto& c : cases) {
        hourly.clear();
        hourly.add(c.timeSec, 123.0);
        for (int g = 0; g < 24; ++g)
            EXPECT_EQ(hourly.getValue(g), g == c.group ? 1.0 : 0.0) << c.timeSec << " s, group " << g;
    }
    hourly.clear();
    // 7300 and 7200 both fall in slot 2; for groups addSorted counts just as add does, whatever
    // the order of the times.
    hourly.addSorted(7300.0, 5.0);
    hourly.addSorted(7200.0, 5.0);
    EXPECT_EQ(hourly.getValue(2), 2.0);
}

TEST_F(CountGroupTrendTest, ClearZeroesTheGroupsAndKeepsTheirLayout)
{
    hourly.add(10.0, 1.0);
    hourly.add(20000.0, 1.0);
    hourly.clear();
    EXPECT_EQ(hourly.getCount(), 24);
    // Slot times are starts: 5 * 3600 = 18000.
    EXPECT_EQ(hourly.getTime(5), 18000.0);
    for (int g = 0; g < 24; ++g)
        EXPECT_EQ(hourly.getValue(g), 0.0);
}

TEST_F(CountGroupTrendTest, InitAgainRelaysTheGroupsAllAtZero)
{
    hourly.add(10.0, 1.0);
    hourly.add(3700.0, 1.0);
    hourly.init(60.0, 1440);
    EXPECT_EQ(hourly.getCount(), 1440);
    EXPECT_EQ(hourly.getTime(1439), 86340.0);
    for (int g = 0; g < 1440; ++g)
        ASSERT_EQ(hourly.getValue(g), 0.0) << g;
    hourly.add(61.0, 1.0);
    EXPECT_EQ(hourly.getValue(1), 1.0);
    // Shrinking to two slots must also zero slot 1, which held a count from the 61 s item.
    hourly.init(60.0, 2);
    EXPECT_EQ(hourly.getCount(), 2);
    EXPECT_EQ(hourly.getValue(1), 0.0);
}

// Sums add the value itself: 2.5 + 1.5 = 4 in slot 0, while 60 s opens slot 1. setValue replaces a
// sum instead of adding to it. getTime works from the index and the width, so it answers 3.0 even
// with no slots.
TEST(GroupTrendTest, SumGroupsAddValuesAndWithoutInitHoldNothing)
{
    TSumGroupTrend perMinute(0, "SUM");
    EXPECT_EQ(perMinute.getCount(), 0);
    perMinute.add(0.0, 5.0);               // no groups yet: dropped
    EXPECT_EQ(perMinute.getTime(3), 3.0);  // width 1 s until init
    perMinute.init(60.0, 1440);
    perMinute.add(59.0, 2.5);
    perMinute.add(0.0, 1.5);
    perMinute.add(60.0, -4.0);
    EXPECT_EQ(perMinute.getValue(0), 4.0);
    EXPECT_EQ(perMinute.getValue(1), -4.0);
    perMinute.setValue(1, 9.0);
    EXPECT_EQ(perMinute.getValue(1), 9.0);
    EXPECT_EQ(perMinute.getKind(), TResult::kTrendKind);

    // Through the trend interface, as the result set and the displays see it.
    std::unique_ptr<TTrend> trend = std::make_unique<TCountGroupTrend>(0, "COUNT");
    // init is called through TGroupTrend; the rest of the block needs only the TTrend interface.
    static_cast<TGroupTrend&>(*trend).init(10.0, 3);
    trend->addSorted(25.0, 0.0);
    trend->add(29.9, 0.0);
    EXPECT_EQ(seriesOf(*trend), (Series{{0.0, 0.0}, {10.0, 0.0}, {20.0, 2.0}}));
}

}  // namespace

}  // namespace trend_test
