/*
 * Checks how a beat list finds beats by time and steps through them by index. The fixture's fill
 * adds beats in ascending time order, then each search copies its result into a caller's TBeat and
 * returns whether it hit. The tests pin down which ends of a beat's span count, and what the
 * caller's beat holds after a miss.
 */
#include "signal/beats/BeatList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"

namespace beat_list_test {

namespace {

// Beat ids start at 0 here, so -1 cannot be mistaken for a found beat.
constexpr int none = -1;

// The id of the beat a search found, or none.
int found(bool hit, const TBeat& out)
{
    return hit ? out.getId() : none;
}

class BeatListTest : public ::testing::Test {
protected:
    // Beats (time, duration) in ascending time order, with gaps between some.
    void fill(const std::vector<std::pair<double, double>>& spans)
    {
        for (const auto& [time, duration] : spans) {
            // Each beat is built with id 0, yet the tests read back 0, 1, 2 in order of adding, so
            // the id comes from the position in the list.
            TBeat beat(0, &signal);
            beat.setTime(time);
            beat.setDuration(duration);
            list.addBeat(beat);
        }
    }

    // Declared before the list, which takes its address, so it is built first and destroyed last.
    TBufferedSignal<short> signal{16, 16, 1, 1000};
    TBufferedBeatList list{&signal, 100};
};

TEST_F(BeatListTest, SearchesByTime)
{
    // A beat covers its start but not its end: beat 0 spans 1.0 to 1.8, so 1.79 hits and 1.8
    // misses. Next and previous compare start times strictly, so at 2.5 the previous beat is 1,
    // the one containing that time.
    fill({{1.0, 0.8}, {2.0, 0.8}, {3.0, 0.5}, {5.0, 1.0}});
    struct Case {
        double t;
        int at;        // findBeatAt
        int next;      // findNextBeat
        int previous;  // findPreviousBeat
    };
    const Case cases[] = {
        {-1.0, none, 0, none}, {0.99, none, 0, none}, {1.0, 0, 1, none},    {1.01, 0, 1, 0},
        {1.79, 0, 1, 0},       {1.8, none, 1, 0},     {2.0, 1, 2, 0},       {2.5, 1, 2, 1},
        {3.49, 2, 3, 2},       {3.5, none, 3, 2},     {4.0, none, 3, 2},    {5.0, 3, none, 2},
        {5.01, 3, none, 3},    {5.99, 3, none, 3},    {6.0, none, none, 3}, {100.0, none, none, 3},
    };
    for (const Case& c : cases) {
        TBeat out;
        EXPECT_EQ(found(list.findBeatAt(c.t, out), out), c.at) << "at " << c.t;
        EXPECT_EQ(found(list.findNextBeat(c.t, out), out), c.next) << "next " << c.t;
        EXPECT_EQ(found(list.findPreviousBeat(c.t, out), out), c.previous) << "previous " << c.t;
    }
}

TEST_F(BeatListTest, NoNextBeatLeavesTheLastBeatInOut)
{
    fill({{1.0, 0.8}, {2.0, 0.8}, {3.0, 0.5}});
    TBeat out;
    // The search returns false but has still written to out, so callers must test the result.
    EXPECT_FALSE(list.findNextBeat(3.0, out));
    EXPECT_EQ(out.getId(), 2);
    EXPECT_EQ(out.getTime(), 3.0);
}

TEST_F(BeatListTest, OneBeat)
{
    fill({{2.0, 0.8}});
    TBeat out;
    EXPECT_TRUE(list.findBeatAt(2.0, out));
    EXPECT_FALSE(list.findBeatAt(2.8, out));
    EXPECT_TRUE(list.findNextBeat(1.0, out));
    EXPECT_FALSE(list.findNextBeat(2.0, out));
    EXPECT_FALSE(list.findPreviousBeat(2.0, out));
    EXPECT_TRUE(list.findPreviousBeat(2.1, out));
}

TEST_F(BeatListTest, EmptyListFindsNothingAndLeavesOutAlone)
{
    // Id 42 matches no listed beat, so any write to out would show.
    TBeat out(42, nullptr);
    EXPECT_FALSE(list.findBeatAt(0.0, out));
    EXPECT_FALSE(list.findNextBeat(0.0, out));
    EXPECT_FALSE(list.findPreviousBeat(1.0, out));
    EXPECT_FALSE(list.getFirstBeat(out));
    EXPECT_FALSE(list.getLastBeat(out));
    EXPECT_EQ(out.getId(), 42);
}

TEST_F(BeatListTest, NavigationByIndex)
{
    fill({{1.0, 0.8}, {2.0, 0.8}, {3.0, 0.5}});
    TBeat out;
    ASSERT_TRUE(list.getFirstBeat(out));
    EXPECT_EQ(out.getId(), 0);
    ASSERT_TRUE(list.getLastBeat(out));
    EXPECT_EQ(out.getId(), 2);
    ASSERT_TRUE(list.getNextBeat(0, out));
    EXPECT_EQ(out.getTime(), 2.0);
    ASSERT_TRUE(list.getPreviousBeat(2, out));
    EXPECT_EQ(out.getTime(), 2.0);
    EXPECT_FALSE(list.getNextBeat(2, out));
    EXPECT_FALSE(list.getPreviousBeat(0, out));
    EXPECT_EQ(out.getId(), 1);  // misses leave the last read alone
}

}  // namespace

}  // namespace beat_list_test
