/*
 * Exercises a fixed-capacity beat list as a ring: beats are copied in and read back, the oldest is
 * overwritten once the list is full, and lookups go by index, by time or by id. Index and id agree
 * only until the first overwrite; after that an index counts from the oldest beat still held,
 * while an id stays with its beat. The tests share one fixture signal and build a fresh list each,
 * so none depends on another's order.
 */
#include "signal/beats/BufferedBeatList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"

namespace buffered_beat_list_test {

namespace {

class BufferedBeatListTest : public ::testing::Test {
protected:
    // Every beat is built with id 0, so any other id read back was assigned by the list, not
    // carried over from the input.
    TBeat beatAt(double time)
    {
        TBeat beat(0, &signal);
        beat.setTime(time);
        beat.setDuration(0.5);
        return beat;
    }

    TBufferedSignal<short> signal{16, 16, 2, 1000};
};

TEST_F(BufferedBeatListTest, ReadsBackWhatWasAdded)
{
    TBufferedBeatList list(&signal, 10);
    EXPECT_EQ(list.getSignal(), &signal);
    EXPECT_EQ(list.getCount(), 0);

    TBeat beat = beatAt(1.5);
    beat.setClassId(2);
    beat.setBeatValue(2, 75.0);
    beat.setLeadValue(1, 3, 1.6);
    EXPECT_EQ(list.addBeat(beat), 0);
    EXPECT_EQ(list.addBeat(beatAt(2.5)), 1);
    EXPECT_EQ(list.getCount(), 2);

    TBeat out;
    ASSERT_TRUE(list.getBeat(0, out));
    EXPECT_EQ(out.getId(), 0);
    EXPECT_EQ(out.getSignal(), &signal);
    EXPECT_EQ(out.getTime(), 1.5);
    EXPECT_EQ(out.getClassId(), 2);
    EXPECT_EQ(out.getBeatValue(2), 75.0);
    EXPECT_TRUE(out.hasLeadValue(1, 3));
    EXPECT_EQ(out.getLeadValue(1, 3), 1.6);
}

TEST_F(BufferedBeatListTest, ReadResetsTheOutputBeatFirst)
{
    TBufferedBeatList list(&signal, 10);
    list.addBeat(beatAt(1.0));  // P time absent
    TBeat out(5, &signal);
    // These stale values must be gone after the read, although the stored beat has neither.
    out.setLeadValue(0, 1, 0.9);
    out.setValid(false);
    ASSERT_TRUE(list.getBeat(0, out));
    EXPECT_FALSE(out.hasLeadValue(0, 1));
    EXPECT_TRUE(out.isValid());
}

TEST_F(BufferedBeatListTest, IndexOutsideTheListLeavesOutUntouched)
{
    TBufferedBeatList list(&signal, 10);
    list.addBeat(beatAt(1.0));
    TBeat out(42, nullptr);
    EXPECT_FALSE(list.getBeat(-1, out));
    EXPECT_FALSE(list.getBeat(1, out));
    EXPECT_EQ(out.getId(), 42);
}

TEST_F(BufferedBeatListTest, FullRingOverwritesTheOldest)
{
    TBufferedBeatList list(&signal, 3);
    EXPECT_EQ(list.addBeat(beatAt(1.0)), 0);  // A
    EXPECT_EQ(list.addBeat(beatAt(2.0)), 1);  // B
    EXPECT_EQ(list.addBeat(beatAt(3.0)), 2);  // C
    // The return value is the index of the new beat, so it stays at 2 once three beats are held.
    EXPECT_EQ(list.addBeat(beatAt(4.0)), 2);  // D replaces A
    EXPECT_EQ(list.getCount(), 3);

    TBeat out;
    ASSERT_TRUE(list.getBeat(0, out));
    EXPECT_EQ(out.getTime(), 2.0);
    ASSERT_TRUE(list.getBeat(2, out));
    EXPECT_EQ(out.getTime(), 4.0);
    EXPECT_EQ(out.getId(), 2);
}

TEST_F(BufferedBeatListTest, RingWrapsManyTimesAndStaysSearchable)
{
    TBufferedBeatList list(&signal, 3);
    for (int i = 1; i <= 10; ++i)
        list.addBeat(beatAt(i));
    TBeat out;
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(list.getBeat(index, out));
        // Of the beats at 1 to 10 s the last three remain, so indexes 0, 1 and 2 hold 8, 9 and 10
        // s.
        EXPECT_EQ(out.getTime(), 8.0 + index);
    }
    ASSERT_TRUE(list.findBeatAt(9.2, out));
    EXPECT_EQ(out.getId(), 1);
    EXPECT_FALSE(list.findBeatAt(7.2, out));  // overwritten
    ASSERT_TRUE(list.findPreviousBeat(100.0, out));
    EXPECT_EQ(out.getTime(), 10.0);
}

// Beat n (from 0) at n + 1 s: once the ring of three wraps, index and id part.
TEST_F(BufferedBeatListTest, BeatsAreFoundByIdWhileTheRingHoldsThem)
{
    TBufferedBeatList list(&signal, 3);
    struct Case {
        int added;
        int firstId;
        std::vector<int> held;
    };
    // Rows must ascend in beats added, because one list grows through all of them. After 10 beats
    // in a ring of three, the first id held is 10 - 3 = 7.
    const Case cases[] = {{2, 0, {0, 1}}, {3, 0, {0, 1, 2}}, {4, 1, {1, 2, 3}}, {10, 7, {7, 8, 9}}};
    int added = 0;
    for (const Case& c : cases) {
        for (; added < c.added; ++added)
            list.addBeat(beatAt(added + 1.0));
        EXPECT_EQ(list.getFirstId(), c.firstId) << c.added;
        // Probes one id below the first and one past the last, which is c.added - 1.
        for (int id = -1; id <= c.added; ++id) {
            // The id -5 lies outside the probed range, so finding it afterwards proves a failed
            // lookup left the beat alone.
            TBeat out(-5, nullptr);
            const bool held = std::find(c.held.begin(), c.held.end(), id) != c.held.end();
            ASSERT_EQ(list.getBeatById(id, out), held) << c.added << " beats, id " << id;
            EXPECT_EQ(out.getId(), held ? id : -5) << c.added << " beats, id " << id;
            if (!held) continue;
            EXPECT_EQ(out.getTime(), id + 1.0) << c.added << " beats, id " << id;
            EXPECT_EQ(out.getSignal(), &signal);
        }
    }
}

TEST_F(BufferedBeatListTest, LiveListOfThirteenLeads)
{
    TBufferedSignal<short> thirteen(16, 16, 13, 1000);
    TBufferedBeatList list(&thirteen, 10000);
    // Adds 10001 beats to a list of 10000, so the beat at 0 s is overwritten and index 0 holds the
    // one at 1 s.
    for (int i = 0; i <= 10000; ++i) {
        TBeat beat(i, &thirteen);
        beat.setTime(i);
        // A quarter is exact in binary, which lets the checks below compare for equality.
        beat.setLeadValue(12, 3, i + 0.25);
        list.addBeat(beat);
    }
    EXPECT_EQ(list.getCount(), 10000);
    TBeat out;
    ASSERT_TRUE(list.getBeat(9999, out));
    EXPECT_EQ(out.getTime(), 10000.0);
    EXPECT_EQ(out.getLeadValue(12, 3), 10000.25);
    ASSERT_TRUE(list.getBeat(0, out));
    EXPECT_EQ(out.getTime(), 1.0);
    EXPECT_EQ(out.getLeadValue(12, 3), 1.25);
}

TEST_F(BufferedBeatListTest, StoredBeatsAreNeverRewritten)
{
    TBufferedBeatList list(&signal, 10);
    list.addBeat(beatAt(1.0));
    TBeat changed = beatAt(7.0);
    // Points the changed beat at stored beat 0, so the update has a real target to leave
    // unchanged.
    changed.setSource(0, &signal);
    changed.setClassId(4);
    list.updateBeat(changed);
    list.discardBeat(0);
    TBeat out;
    ASSERT_TRUE(list.getBeat(0, out));
    EXPECT_EQ(out.getTime(), 1.0);
    EXPECT_EQ(out.getClassId(), 0);
    EXPECT_TRUE(out.isValid());
}

TEST_F(BufferedBeatListTest, ListWithoutSignalKeepsTheBeatHeaders)
{
    TBufferedBeatList list(nullptr, 2);
    TBeat beat = beatAt(1.0);
    beat.setClassId(-1);
    list.addBeat(beat);
    TBeat out;
    ASSERT_TRUE(list.getBeat(0, out));
    // The beat was built with the fixture's signal; the null read back comes from the list.
    EXPECT_EQ(out.getSignal(), nullptr);
    EXPECT_EQ(out.getTime(), 1.0);
    EXPECT_FALSE(out.isValid());
}

#ifndef NDEBUG
// Compiled only without NDEBUG, since assert does nothing when that macro is defined.
TEST_F(BufferedBeatListTest, CapacityBelowOneIsAsserted)
{
    EXPECT_DEATH(TBufferedBeatList(&signal, 0), "");
}
#endif

}  // namespace

}  // namespace buffered_beat_list_test
