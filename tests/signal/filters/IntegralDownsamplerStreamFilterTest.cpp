/*
 * Exercises a stream filter that turns consecutive groups of input samples into one mean per group
 * and appends the means to a second buffered signal. Samples are appended to the input first, then
 * process() takes the groups it can finish, and the tests read the output's samples and count and
 * the filter's position. The expected count follows from the samples after the start position:
 * (samples - 1) / factor, because a group waits for a sample beyond it. The remaining cases cover
 * truncation, saturation into 16 bits and the factors the constructor refuses.
 */
#include "signal/filters/IntegralDownsamplerStreamFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "FilterReference.h"
#include "platform/Exception.h"
#include "platform/Saturate.h"
#include "signal/core/BufferedSignal.h"

namespace integral_downsampler_stream_filter_test {

namespace {

using Downsampler = TIntegralDownsamplerStreamFilter<short, short>;

// A factor-4 downsampler from a 1000 Hz to a 250 Hz signal.
class IntegralDownsamplerTest : public ::testing::Test {
protected:
    IntegralDownsamplerTest() : input(8, 4096, 2, 1000), output(8, 4096, 2, 250), downsampler(4)
    {
        // The second argument is the input position where grouping begins; 0 takes the signal from
        // its first sample.
        downsampler.setInput(&input, 0);
        downsampler.setOutput(&output);
    }

    // Appends the values to both channels (negated on channel 1) and processes.
    void feed(const std::vector<short>& values)
    {
        std::vector<short> negated;
        for (short v : values)
            negated.push_back(static_cast<short>(-v));
        const short* table[] = {values.data(), negated.data()};
        input.appendChannelData(table, static_cast<int>(values.size()));
        downsampler.process();
    }

    TBufferedSignal<short> input;
    TBufferedSignal<short> output;
    Downsampler downsampler;
};

// With factor 4, 8 samples give (8 - 1) / 4 = 1 output and 9 give (9 - 1) / 4 = 2. The position
// advances by whole groups, so it reads 4 and then 8, not the number of samples received.
TEST_F(IntegralDownsamplerTest, AGroupIsReleasedOnceASampleBeyondItArrives)
{
    feed({4, 8, 12, 16});
    EXPECT_EQ(output.getSampleCount(), 0);
    feed({1, 1, 1, 1});
    EXPECT_EQ(output.getSampleCount(), 1);  // 8 samples, 1 output
    EXPECT_EQ(downsampler.getPosition(), 4);
    feed({5});
    ASSERT_EQ(output.getSampleCount(), 2);  // the 9th releases the 2nd
    EXPECT_EQ(downsampler.getPosition(), 8);
    EXPECT_EQ(output.getSample(0, 0), 10);
    EXPECT_EQ(output.getSample(0, 1), 1);
    EXPECT_EQ(output.getSample(1, 0), -10);
}

// The sums are -5, 5 and 11, and the thirteenth sample is there to release the third group.
// Rounding down would give -2 for the first mean and rounding to nearest 3 for the last, so the
// three together pin truncation.
TEST_F(IntegralDownsamplerTest, MeansTruncateTowardZero)
{
    feed({-1, -1, -1, -2, 1, 1, 1, 2, 3, 3, 3, 2, 0});
    ASSERT_EQ(output.getSampleCount(), 3);
    EXPECT_EQ(output.getSample(0, 0), -1);  // −1.25
    EXPECT_EQ(output.getSample(0, 1), 1);   // 1.25
    EXPECT_EQ(output.getSample(0, 2), 2);   // 2.75
    EXPECT_EQ(output.getSample(1, 0), 1);
    EXPECT_EQ(output.getSample(1, 2), -2);
}

// The returned 4 equals the position already reached, although the range asked for extends to 100.
TEST_F(IntegralDownsamplerTest, ProcessRangeChangesNothing)
{
    feed({1, 2, 3, 4, 5});
    EXPECT_EQ(downsampler.processRange(0, 100), 4);
    EXPECT_EQ(downsampler.getPosition(), 4);
    EXPECT_EQ(output.getSampleCount(), 1);
}

// Groups are counted from the start position; long backlogs come out whole.
TEST(IntegralDownsamplerStreamFilterTest, GroupsStartAtTheStartPositionAndMatchTheDirectMeans)
{
    std::mt19937 random(3);
    for (int factor : {1, 2, 3, 4, 5}) {
        TBufferedSignal<short> input(64, 16384, 3, 1000);
        TBufferedSignal<short> output(64, 16384, 3, 1000);
        // These 7 samples lie before the start position and must not enter a group.
        appendRandom(input, 7, random);
        Downsampler downsampler(factor);
        downsampler.setInput(&input, 7);
        downsampler.setOutput(&output);
        // The sizes leave groups half filled between calls, and 2000 and 4500 span many 64-sample
        // blocks in a single process().
        for (int size : {1, 3, 4, 5, 2000, 9, 4500, 1}) {
            appendRandom(input, size, random);
            downsampler.process();
        }
        const int expectedCount = (input.getSampleCount() - 7 - 1) / factor;
        ASSERT_EQ(output.getSampleCount(), expectedCount) << "factor " << factor;
        for (int c = 0; c < 3; ++c)
            for (int n = 0; n < expectedCount; ++n) {
                double sum = 0.0;
                for (int j = 0; j < factor; ++j)
                    sum += input.getSample(c, 7 + n * factor + j);
                // Multiplying by the reciprocal can differ from dividing in the last bit, and
                // truncation could turn that into a whole count, so the expectation keeps this
                // form.
                ASSERT_EQ(output.getSample(c, n), saturatingCast<short>(sum * (1.0 / factor)))
                    << "factor " << factor << " output " << n;
            }
    }
}

// Means of a store of doubles read through getSample (truncated) and are
// saturated on the way into 16 bits: they never wrap.
TEST(IntegralDownsamplerStreamFilterTest, MeansSaturate)
{
    TBufferedSignal<double> input(8, 64, 1, 1000);
    TBufferedSignal<short> output(8, 64, 1, 250);
    Downsampler downsampler(2);
    downsampler.setInput(&input, 0);
    downsampler.setOutput(&output);
    // The last pair tells when truncation happens: 1.9 and 2.9 read as 1 and 2 give 1.5, hence 1,
    // while averaging the doubles first would give 2.4, hence 2. The final 0.0 releases that pair.
    const std::vector<double> values = {70000.0, 70000.0, -1e12, -1e12, 1.9, 2.9, 0.0};
    const double* table[] = {values.data()};
    input.appendChannelData(table, static_cast<int>(values.size()));
    downsampler.process();
    ASSERT_EQ(output.getSampleCount(), 3);
    EXPECT_EQ(output.getSample(0, 0), 32767);
    EXPECT_EQ(output.getSample(0, 1), -32768);
    EXPECT_EQ(output.getSample(0, 2), 1);  // (1 + 2) / 2
}

TEST(IntegralDownsamplerStreamFilterTest, RefusesFactorsBelowOne)
{
    for (int factor : {0, -4}) {
        try {
            Downsampler downsampler(factor);
            ADD_FAILURE() << "factor " << factor;
        } catch (const Exception& e) {
            // The text is compared exactly, so rewording the message breaks this test.
            EXPECT_EQ(e.message(), "TIntegralDownsamplerStreamFilter : el factor debe ser mayor que 0");
        }
    }
    EXPECT_EQ(Downsampler(4).getFactor(), 4);
}

}  // namespace

}  // namespace integral_downsampler_stream_filter_test
