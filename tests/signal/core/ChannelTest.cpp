/*
 * Checks a channel's name and attributes, the minimum and maximum envelope it computes for
 * drawing, and its search for runs of samples outside a range. The channels belong to a fake
 * signal that serves given samples and logs how it is read, so the tests can check the cost of a
 * scan as well as its result. Envelope columns overlap by one sample: after the first, a column
 * opens on the last sample of the one before, which joins the drawn trace. Spans are half-open,
 * with the end position excluded.
 */
#include "signal/core/Channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "signal/FakeSignal.h"

namespace channel_test {

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(ChannelTest, NameAndAttributesStartEmptyAndCopyAsAPair)
{
    FakeSignal<> study(2), live(2);
    TChannel& source = *study.getChannel(1);
    EXPECT_STREQ(source.getName(), "");
    EXPECT_EQ(source.getAttribute(0), 0);
    EXPECT_EQ(source.getAttribute(1), 0);
    source.setName("aVR");
    source.setAttribute(0, 7);
    source.setAttribute(1, -3);
    live.getChannel(1)->copyAttributes(source);
    EXPECT_EQ(live.getChannel(1)->getAttribute(0), 7);
    EXPECT_EQ(live.getChannel(1)->getAttribute(1), -3);
    // The attributes are copied as a pair but the name is not: the source is called aVR and the
    // target stays unnamed.
    EXPECT_STREQ(live.getChannel(1)->getName(), "");
    // A null name is accepted and clears the one set before.
    source.setName(nullptr);
    EXPECT_STREQ(source.getName(), "");
}

class EnvelopeTest : public ::testing::Test {
protected:
    FakeSignal<> signal;
    // Refers to a channel that the signal owns, so signal must be declared first.
    TChannel& channel = *signal.getChannel(0);

    // Fills the signal with values from -50 to 50 that do not repeat within 101 samples, because
    // 37 and 101 share no factor. Neighbouring samples always differ, so a column that starts or
    // ends one sample off is likely to change its extremes.
    void fill(int count)
    {
        std::vector<double> values(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            values[static_cast<std::size_t>(i)] = (i * 37) % 101 - 50;
        signal.setSamples(values);
    }
    int sample(int i) const { return static_cast<int>(signal.samples[static_cast<std::size_t>(i)]); }
    // 0 outside the samples, as the signal serves it.
    int served(int i) const { return i >= 0 && i < static_cast<int>(signal.samples.size()) ? sample(i) : 0; }

    // Column c spans the samples at the positions columns[c].
    void expectColumns(const std::vector<int>& mins, const std::vector<int>& maxs,
                       const std::vector<std::vector<int>>& columns) const
    {
        // Works out the extremes from the listed positions by brute force. A position outside the
        // samples counts as 0, so lists may contain -1 or positions past the end.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            std::vector<int> values;
            for (int i : columns[c])
                values.push_back(served(i));
            EXPECT_EQ(mins[c], *std::min_element(values.begin(), values.end())) << "column " << c;
            EXPECT_EQ(maxs[c], *std::max_element(values.begin(), values.end())) << "column " << c;
        }
    }
};

TEST_F(EnvelopeTest, OneSamplePerPointJoinsEachPointToThePrevious)
{
    fill(1100);
    // The value 999 cannot occur among the samples. Output starts at column 1, so entries 0 and
    // 1001 must still hold it afterwards.
    std::vector<int> mins(1002, 999), maxs(1002, 999);
    channel.getMinMax(50, 1000, mins.data(), maxs.data(), 1, 1000);
    EXPECT_EQ(mins[0], 999);
    // The first point has no predecessor to join and shows sample 51, the one after the start.
    // Sample 50 enters with the next point, which spans 50 and 51.
    EXPECT_EQ(mins[1], sample(51));
    EXPECT_EQ(maxs[1], sample(51));
    for (int i = 1; i < 1000; ++i) {
        EXPECT_EQ(mins[static_cast<std::size_t>(i) + 1], std::min(sample(50 + i - 1), sample(50 + i))) << i;
        EXPECT_EQ(maxs[static_cast<std::size_t>(i) + 1], std::max(sample(50 + i - 1), sample(50 + i))) << i;
    }
    EXPECT_EQ(mins[1001], 999);
    // Read in runs that stop at the stretch's end, not sample by sample.
    EXPECT_TRUE(signal.reads.empty());
    // One read per sample of the stretch: the sample a point shares with the previous one is not
    // fetched again.
    EXPECT_EQ(signal.samplesRead, 1000);
}

TEST_F(EnvelopeTest, LongSharesAreReadEvery63rdSample)
{
    fill(100'000);
    std::vector<int> mins(100), maxs(100);
    channel.getMinMax(0, 100'000, mins.data(), maxs.data(), 0, 100);
    // After the opening read, column i reads from 1000 i - 1 (its join) in steps of 63.
    std::vector<int> expected{1};
    // Each column takes 16 reads for its 1000 samples, 1601 in all with the opening one, instead
    // of 100,000. Position 1 appears twice, as the opening read and as the start of column 0.
    for (int i = 0; i < 100; ++i)
        for (int pos = i == 0 ? 1 : 1000 * i - 1; pos < 1000 * (i + 1); pos += 63)
            expected.push_back(pos);
    EXPECT_THAT(signal.reads, ElementsAreArray(expected));
}

TEST_F(EnvelopeTest, UnevenSharesTakeTheRemainderWhereItAccumulates)
{
    fill(20);
    std::vector<int> mins(3), maxs(3);
    // Ten samples over three columns leave a remainder of 1 per column, which adds up to a whole
    // sample at the third. The shares end at 3, 6 and 10.
    channel.getMinMax(0, 10, mins.data(), maxs.data(), 0, 3);  // shares 3, 3, 4
    expectColumns(mins, maxs, {{1, 2}, {2, 3, 4, 5}, {5, 6, 7, 8, 9}});
}

TEST_F(EnvelopeTest, NothingForEmptyOrTooShortSpans)
{
    fill(10);
    std::vector<int> mins(10, 999), maxs(10, 999);
    // In turn: no samples, no columns, fewer samples than columns, and a negative length. None of
    // them may read the signal or touch the output.
    channel.getMinMax(0, 0, mins.data(), maxs.data(), 0, 5);
    channel.getMinMax(0, 5, mins.data(), maxs.data(), 0, 0);
    channel.getMinMax(0, 4, mins.data(), maxs.data(), 0, 5);
    channel.getMinMaxCircular(0, -4, mins.data(), maxs.data(), 0, 2, true);
    EXPECT_TRUE(signal.reads.empty());
    EXPECT_THAT(mins, ::testing::Each(999));
}

TEST_F(EnvelopeTest, CircularScanWrapsColumnsThatReachTheSampleCount)
{
    fill(8);
    std::vector<int> mins(4), maxs(4);
    channel.getMinMaxCircular(4, 8, mins.data(), maxs.data(), 0, 4, true);
    // Column 1 ends at 8, the sample count: the next columns go back by the
    // length, and the first of them still opens on the last sample read.
    expectColumns(mins, maxs, {{5}, {5, 6, 7}, {7, -1, 0, 1}, {1, 2, 3}});
    channel.getMinMaxCircular(4, 8, mins.data(), maxs.data(), 0, 4, false);
    // Without wrapping the scan runs on past the sample count, where positions 8 to 11 read as 0.
    expectColumns(mins, maxs, {{5}, {5, 6, 7}, {7, 8, 9}, {9, 10, 11}});
}

TEST(ChannelOutOfRangeTest, FindsTheFirstRunAndItsEnd)
{
    FakeSignal<> signal;
    signal.setSamples({0, 1916, 1917, -2000, 5, 1917, 3});
    TChannel& channel = *signal.getChannel(0);
    int runStart = -1, runEnd = -1;
    // The limits themselves are in range, so 1916 at position 1 does not start a run. The run
    // covers 1917 and -2000, one above and one below, and its end 4 is the first position back in
    // range.
    EXPECT_TRUE(channel.findOutOfRange(0, 7, -1916, 1916, &runStart, &runEnd));
    EXPECT_EQ(runStart, 2);
    EXPECT_EQ(runEnd, 4);
    // A run still open at the end of the stretch ends there.
    EXPECT_TRUE(channel.findOutOfRange(4, 6, -1916, 1916, &runStart, &runEnd));
    EXPECT_EQ(runStart, 5);
    EXPECT_EQ(runEnd, 6);
    runStart = runEnd = -1;
    // No run in the stretch, an empty stretch and a reversed one all give false and leave both
    // outputs at -1.
    EXPECT_FALSE(channel.findOutOfRange(0, 2, -1916, 1916, &runStart, &runEnd));
    EXPECT_FALSE(channel.findOutOfRange(3, 3, -1916, 1916, &runStart, &runEnd));
    EXPECT_FALSE(channel.findOutOfRange(5, 2, -1916, 1916, &runStart, &runEnd));
    EXPECT_EQ(runStart, -1);
    EXPECT_EQ(runEnd, -1);
}

TEST(ChannelOutOfRangeTest, RunsAcrossLongStretchesAreFoundWithoutReadingPastTheirEnd)
{
    std::vector<double> samples(3000, 0);
    for (int k = 250; k < 600; ++k)
        samples[static_cast<std::size_t>(k)] = 2047;
    for (int k = 2900; k < 3000; ++k)
        samples[static_cast<std::size_t>(k)] = -2048;
    FakeSignal<> signal;
    signal.setSamples(samples);
    TChannel& channel = *signal.getChannel(0);
    struct Case {
        int from, to, start, end;
    };
    // In order: a run inside the stretch, a stretch that starts within a run and so reports its
    // own start, one that begins after the first run and finds the second, and one that cuts the
    // run at 400.
    for (const Case c : {Case{0, 3000, 250, 600}, {300, 3000, 300, 600}, {601, 3000, 2900, 3000}, {0, 400, 250, 400}}) {
        int runStart = -1, runEnd = -1;
        EXPECT_TRUE(channel.findOutOfRange(c.from, c.to, -1916, 1916, &runStart, &runEnd)) << c.from;
        EXPECT_EQ(runStart, c.start) << c.from;
        EXPECT_EQ(runEnd, c.end) << c.from;
    }
    // Cleared so that the count below covers one search. The run ends at 600, so stopping under
    // 1000 leaves room for reading in pieces but not for scanning all 3000.
    signal.samplesRead = 0;
    int runStart = -1, runEnd = -1;
    channel.findOutOfRange(0, 3000, -1916, 1916, &runStart, &runEnd);
    EXPECT_LT(signal.samplesRead, 1000) << "the stretch after the run is not read";
}

}  // namespace

}  // namespace channel_test
