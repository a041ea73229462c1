#include "signal/filters/ConvolutionStreamFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "FilterReference.h"
#include "platform/Saturate.h"
#include "signal/core/BufferedSignal.h"

namespace convolution_stream_filter_test {

namespace {

using ShortFilter = TConvolutionStreamFilter<short, short>;
using DoubleFilter = TConvolutionStreamFilter<short, double>;

// Appends one value per channel-run to a 16-bit input.
void appendValues(TBufferedSignal<short>& signal, const std::vector<short>& values)
{
    std::vector<const short*> table(static_cast<std::size_t>(signal.getChannelCount()), values.data());
    signal.appendChannelData(table.data(), static_cast<int>(values.size()));
}

TEST(ConvolutionStreamFilterTest, OutputIsAlignedWithTheInputAndLagsByTheDelay)
{
    // A symmetric 5-tap filter (delay 2) over an impulse at 10.
    const std::vector<double> c = {0.25, 0.5, 1.0, 0.5, 0.25};
    TBufferedSignal<short> input(8, 64, 1, 1000);
    TBufferedSignal<double> output(8, 64, 1, 1000);
    DoubleFilter filter(c.data(), 5, 2);
    filter.setInput(&input, 0);
    filter.setOutput(&output);

    std::vector<short> values(20, 0);
    values[10] = 100;
    appendValues(input, values);
    filter.process();
    EXPECT_EQ(output.getSampleCount(), 18);
    EXPECT_EQ(filter.getPosition(), 18);
    std::vector<double> out(18);
    output.getSamples(0, 0, 18, out.data());
    for (int n = 0; n < 18; ++n) {
        const int distance = std::abs(n - 10);
        const double expected = distance > 2 ? 0.0 : 100.0 * c[static_cast<std::size_t>(2 + distance)];
        EXPECT_EQ(out[static_cast<std::size_t>(n)], expected) << "n = " << n;
    }

    // Output n waits for input n + delay: one more sample releases one output.
    appendValues(input, {7});
    filter.process();
    EXPECT_EQ(output.getSampleCount(), 19);
}

TEST(ConvolutionStreamFilterTest, TooFewNewSamplesProduceNothing)
{
    const std::vector<double> c(7, 1.0);
    TBufferedSignal<short> input(8, 64, 2, 1000);
    TBufferedSignal<short> output(8, 64, 2, 1000);
    ShortFilter filter(c.data(), 7, 3);
    filter.setInput(&input, 0);
    filter.setOutput(&output);

    appendValues(input, {1, 2, 3});  // delay samples: nothing yet
    filter.process();
    EXPECT_EQ(output.getSampleCount(), 0);
    EXPECT_EQ(filter.getPosition(), 0);

    appendValues(input, {4});  // delay + 1: output 0, which sees zeros before the start
    filter.process();
    ASSERT_EQ(output.getSampleCount(), 1);
    EXPECT_EQ(output.getSample(0, 0), 1 + 2 + 3 + 4);
    EXPECT_EQ(output.getSample(1, 0), 1 + 2 + 3 + 4);
    filter.process();
    EXPECT_EQ(output.getSampleCount(), 1);
}

TEST(ConvolutionStreamFilterTest, StartsAtTheGivenInputPosition)
{
    const std::vector<double> c = {1.0, 2.0, 3.0};
    TBufferedSignal<short> input(8, 64, 1, 1000);
    TBufferedSignal<short> output(8, 64, 1, 1000);
    appendValues(input, {1, 2, 3, 4, 5, 6});
    ShortFilter filter(c.data(), 3, 1);
    filter.setInput(&input, 4);
    filter.setOutput(&output);
    filter.process();
    // Output 0 is the filtered input 4: 1 × 6 + 2 × 5 + 3 × 4.
    ASSERT_EQ(output.getSampleCount(), 1);
    EXPECT_EQ(output.getSample(0, 0), 28);
    EXPECT_EQ(filter.getPosition(), 5);
}

TEST(ConvolutionStreamFilterTest, EmptyFilterGivesZeros)
{
    TBufferedSignal<short> input(8, 64, 1, 1000);
    TBufferedSignal<short> output(8, 64, 1, 1000);
    ShortFilter filter(nullptr, 0, 0);
    filter.setInput(&input, 0);
    filter.setOutput(&output);
    appendValues(input, {5, -5, 9});
    filter.process();
    ASSERT_EQ(output.getSampleCount(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(output.getSample(0, n), 0);
}

// A 16-bit output truncates toward zero and saturates; it never wraps.
TEST(ConvolutionStreamFilterTest, SixteenBitOutputSaturates)
{
    struct Case {
        double coefficient;
        short input;
        short expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2.0, 30000, 32767}, {-2.0, 30000, -32768}, {7.0, 10000, 32767}, {1.0, 32767, 32767},
        {32767.9, 1, 32767}, {-3.7, 1, -3},         {3.7, 1, 3},         {-32768.5, 1, -32768},
        {nan, 1, 0},         {inf, 1, 32767},       {-inf, 1, -32768},   {1e300, 1, 32767},
    };
    for (const Case& test : cases) {
        TBufferedSignal<short> input(8, 64, 1, 1000);
        TBufferedSignal<short> output(8, 64, 1, 1000);
        ShortFilter filter(&test.coefficient, 1, 0);
        filter.setInput(&input, 0);
        filter.setOutput(&output);
        appendValues(input, {test.input});
        filter.process();
        ASSERT_EQ(output.getSampleCount(), 1);
        EXPECT_EQ(output.getSample(0, 0), test.expected) << test.coefficient << " x " << test.input;
    }
}

std::uint64_t bitsOf(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

// The filter reads contiguous runs; the result must be the one-getSample-
// per-tap sum bit for bit: near the start (zeros before it), across the
// input's blocks and ring, over backlogs longer than one output run, and at
// every call boundary.
template <typename Store>
void expectSameAsDirectSums(int length, int delay, const std::vector<int>& appendSizes)
{
    constexpr int kChannels = 3;
    const std::vector<double> c = randomCoefficients(length, static_cast<unsigned>(length * 31 + delay));
    std::mt19937 random(static_cast<unsigned>(length));
    TBufferedSignal<Store> input(64, 8192, kChannels, 500);
    TBufferedSignal<double> output(64, 8192, kChannels, 500);
    DoubleFilter filter(c.data(), length, delay);
    filter.setInput(&input, 0);
    filter.setOutput(&output);
    for (int size : appendSizes) {
        appendRandom(input, size, random, 40000.0);
        filter.process();
        ASSERT_EQ(output.getSampleCount(), std::max(input.getSampleCount() - delay, 0));
    }
    std::vector<double> out(static_cast<std::size_t>(output.getSampleCount()));
    for (int ch = 0; ch < kChannels; ++ch) {
        output.getSamples(ch, 0, output.getSampleCount(), out.data());
        for (int n = 0; n < output.getSampleCount(); ++n)
            ASSERT_EQ(bitsOf(out[static_cast<std::size_t>(n)]), bitsOf(directConvolution(input, ch, c, delay, n)))
                << "length " << length << " delay " << delay << " channel " << ch << " output " << n;
    }
}

TEST(ConvolutionStreamFilterTest, RunsGiveTheDirectSumsBitForBit)
{
    const std::vector<int> sizes = {1, 2, 3, 7, 8, 9, 64, 65, 400, 1, 2500, 13, 1100, 20, 50};
    expectSameAsDirectSums<short>(400, 200, sizes);
    expectSameAsDirectSums<short>(29, 14, sizes);
    expectSameAsDirectSums<short>(4, 1, sizes);  // a wavelet scale's delay
    expectSameAsDirectSums<short>(16, 15, sizes);
    expectSameAsDirectSums<short>(9, 0, sizes);
    // A store of doubles reads as its truncated values through getSample.
    expectSameAsDirectSums<double>(31, 15, sizes);
}

// A 16-bit output of the runs is the saturated direct sum.
// A store of doubles reads as the ints getSample gives, also beyond the int
// range and for NaN: a single unit tap hands each input value straight on.
TEST(ConvolutionStreamFilterTest, AStoreOfDoublesReadsAsGetSampleGivesIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Eight whole groups of in-range values around one group that holds the
    // values beyond, and a last group of three.
    const std::vector<double> values = {
        1.5,   -2.7,  -0.5, 0.0, 2147483647.9, -2147483648.9, 40000.2, -3.0,   // in range
        3e10,  -3e10, nan,  inf, -inf,         7.9,           -7.9,    1e300,  // beyond
        -12.5, 99.99, 0.25};
    const double unit = 1.0;
    TBufferedSignal<double> input(64, 256, 1, 500);
    TBufferedSignal<double> output(64, 256, 1, 500);
    DoubleFilter filter(&unit, 1, 0);
    filter.setInput(&input, 0);
    filter.setOutput(&output);
    const double* table[] = {values.data()};
    input.appendChannelData(table, static_cast<int>(values.size()));
    filter.process();
    ASSERT_EQ(output.getSampleCount(), static_cast<int>(values.size()));
    for (int n = 0; n < output.getSampleCount(); ++n) {
        double value = 0.0;
        output.getSamples(0, n, 1, &value);
        EXPECT_EQ(value, static_cast<double>(input.getSample(0, n))) << "input " << values[static_cast<std::size_t>(n)];
    }
}

// Each call's outputs are the direct sums over what the input serves at that
// call, also where the inputs a call shares with the one before are no longer
// those: the ring forgot them under a backlog longer than itself, the filter
// was connected to another input at the same position, or a range read zeros
// past the input's end that the input has filled since.
TEST(ConvolutionStreamFilterTest, EachCallSumsWhatTheInputServesThen)
{
    constexpr int kLength = 9;
    constexpr int kDelay = 4;
    const std::vector<double> c = randomCoefficients(kLength, 17);
    struct Case {
        const char* name;
        int firstAppend;   // appended before the first call
        int rangeEnd;      // the first call is processRange(0, rangeEnd); 0: process
        int backlog;       // appended before the second call, a process
        bool reconnected;  // the second call reads another input from the same position
    };
    for (const Case& test :
         {Case{"backlog within the ring", 20, 0, 40, false}, Case{"backlog beyond the ring", 20, 0, 100, false},
          Case{"another input", 20, 0, 40, true}, Case{"zeros read past the end", 10, 16, 20, false}}) {
        SCOPED_TRACE(test.name);
        std::mt19937 random(3);
        TBufferedSignal<short> first(16, 64, 2, 500);
        TBufferedSignal<short> second(16, 64, 2, 500);
        TBufferedSignal<double> output(16, 256, 2, 500);
        DoubleFilter filter(c.data(), kLength, kDelay);
        filter.setInput(&first, 0);
        filter.setOutput(&output);
        appendRandom(first, test.firstAppend, random);
        if (test.rangeEnd > 0)
            filter.processRange(0, test.rangeEnd);
        else
            filter.process();
        TBufferedSignal<short>& input = test.reconnected ? second : first;
        if (test.reconnected) {
            appendRandom(second, test.firstAppend, random);
            filter.setInput(&second, filter.getPosition());
        }
        appendRandom(input, test.backlog, random);
        const int from = output.getSampleCount();
        filter.process();
        ASSERT_EQ(output.getSampleCount(), input.getSampleCount() - kDelay);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = from; n < output.getSampleCount(); ++n) {
                double value = 0.0;
                output.getSamples(ch, n, 1, &value);
                ASSERT_EQ(bitsOf(value), bitsOf(directConvolution(input, ch, c, kDelay, n)))
                    << "channel " << ch << " output " << n;
            }
    }
}

TEST(ConvolutionStreamFilterTest, SixteenBitRunsAreTheSaturatedDirectSums)
{
    const std::vector<double> c = randomCoefficients(51, 5);
    std::vector<double> loud = c;
    for (double& x : loud)
        x *= 40.0;  // drives many outputs past the 16-bit range
    std::mt19937 random(9);
    TBufferedSignal<short> input(64, 4096, 2, 500);
    TBufferedSignal<short> output(64, 4096, 2, 500);
    ShortFilter filter(loud.data(), 51, 25);
    filter.setInput(&input, 0);
    filter.setOutput(&output);
    int clipped = 0;
    for (int size : {30, 500, 3, 1500}) {
        appendRandom(input, size, random);
        filter.process();
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < output.getSampleCount(); ++n) {
            const double y = directConvolution(input, ch, loud, 25, n);
            clipped += std::abs(y) > 32767.0;
            ASSERT_EQ(output.getSample(ch, n), saturatingCast<short>(y)) << "output " << n;
        }
    EXPECT_GT(clipped, 100);
}

// An output that keeps positioned writes, to see what processRange writes.
class PositionedStore final : public TSignal {
public:
    explicit PositionedStore(int channels) : TSignal(channels, 1000, 16, 8) { createChannels<TChannel>(); }

    int getSample(int, int) override { return 0; }
    void getSamples(int, int, int count, double* out) override { std::fill(out, out + count, 0.0); }
    void writeChannelData(const short* const* perChannel, int position, int count) override
    {
        for (int k = 0; k < count; ++k)
            writes.push_back({position + k, perChannel[0][k], perChannel[getChannelCount() - 1][k]});
    }

    struct Write {
        int position;
        short first;
        short last;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;

protected:
    BlockArray loadBlock(int, int) override { return {}; }
};

TEST(ConvolutionStreamFilterTest, ProcessRangeWritesAtTheOutputPositions)
{
    const std::vector<double> c = {1.0, 10.0, 100.0};
    TBufferedSignal<short> input(8, 64, 2, 1000);
    appendValues(input, {1, 2, 3, 4});
    PositionedStore output(2);
    ShortFilter filter(c.data(), 3, 1);
    filter.setInput(&input, 0);
    filter.setOutput(&output);

    // Positions 2 … 4 (below 6 − delay); 3 and 4 read zeros past the end.
    EXPECT_EQ(filter.processRange(2, 6), 5);
    const std::vector<PositionedStore::Write> expected = {{2, 234, 234}, {3, 340, 340}, {4, 400, 400}};
    EXPECT_EQ(output.writes, expected);
    EXPECT_EQ(output.getSampleCount(), 5);
    EXPECT_EQ(filter.getPosition(), 5);
}

TEST(ConvolutionStreamFilterTest, ProcessRangeOverNothingOnlyMovesTheCounts)
{
    const std::vector<double> c = {1.0, 1.0, 1.0};
    TBufferedSignal<short> input(8, 64, 1, 1000);
    PositionedStore output(1);
    ShortFilter filter(c.data(), 3, 1);
    filter.setInput(&input, 0);
    filter.setOutput(&output);
    EXPECT_EQ(filter.processRange(7, 8), 7);  // 7 is not below 8 − delay
    EXPECT_TRUE(output.writes.empty());
    EXPECT_EQ(output.getSampleCount(), 7);
    EXPECT_EQ(filter.getPosition(), 7);
}

#ifndef NDEBUG
TEST(ConvolutionStreamFilterDeathTest, UnconnectedOrMismatchedSignalsAreAsserted)
{
    const std::vector<double> c = {1.0};
    TBufferedSignal<short> input(8, 64, 2, 1000);
    TBufferedSignal<short> output(8, 64, 3, 1000);
    ShortFilter filter(c.data(), 1, 0);
    EXPECT_DEATH(filter.process(), "");
    filter.setInput(&input, 0);
    filter.setOutput(&output);
    EXPECT_DEATH(filter.process(), "");
    EXPECT_DEATH(filter.processRange(0, 4), "");
    EXPECT_DEATH(ShortFilter(c.data(), -1, 0), "");
    EXPECT_DEATH(ShortFilter(c.data(), 1, -1), "");
}
#endif

}  // namespace

}  // namespace convolution_stream_filter_test
