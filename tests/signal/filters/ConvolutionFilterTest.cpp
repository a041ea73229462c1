/*
 * Checks the two forms of the block convolution, filterWindow over a TFilterWindow and
 * filterBlocks over plain block pointers, against hand-worked values and a tap-by-tap sum. Output
 * i adds tap j times sample i + delay - j, so a sum may run into the previous and the next block.
 * Blocks are very short here, which makes even small filters cross their edges. A neighbour passed
 * as null contributes nothing to the sum.
 */
#include "signal/filters/ConvolutionFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "FilterReference.h"
#include "platform/Saturate.h"
#include "signal/FakeSignal.h"

namespace convolution_filter_test {

namespace {

using Fake = FakeSignal<short>;
// The literal arrays and expected vectors below hold four values each, so they depend on this
// being 4.
constexpr int kBlock = Fake::kBlockSize;

// The formula over the window's addressing, one sample per tap.
double windowSum(const TFilterWindow<short>& window, const std::vector<double>& c, int delay, int i)
{
    // Tap 0 takes the sample furthest ahead: with three taps and delay 1, i = 3 reads samples 4, 3
    // and 2. The taps are added in ascending order, and another order could round differently and
    // fail the bitwise comparison.
    double y = 0.0;
    for (std::size_t j = 0; j < c.size(); ++j)
        y += c[j] * window.at(i + delay - static_cast<int>(j));
    return y;
}

// Every block of a signal, with the filter centred (delay = length / 2) and
// off centre as the wavelet scales use it, including filters longer than a
// block, whose sums reach the edges of the window.
TEST(ConvolutionFilterTest, FilterWindowIsTheSumOverTheThreeBlocks)
{
    struct Case {
        int length;
        int delay;
    };
    // With 16 taps and delay 15, i = 3 reads up to sample 18, while the next block ends at sample
    // 7.
    for (const Case& test : {Case{3, 1}, Case{5, 2}, Case{4, 1}, Case{16, 15}, Case{9, 4}, Case{13, 6}}) {
        const std::vector<double> c = randomCoefficients(test.length, static_cast<unsigned>(test.length));
        TConvolutionFilter<short, double> filter(c.data(), test.length, test.delay);
        EXPECT_EQ(filter.getLength(), test.length);
        EXPECT_EQ(filter.getDelay(), test.delay);
        Fake signal(2, 4);
        // The first and last blocks have a neighbour on one side only.
        for (int block = 0; block < 4; ++block) {
            TFilterWindow<short> window(&signal, 1, block);
            double out[kBlock];
            filter.filterWindow(window, out);
            // Comparing bit patterns is stricter than comparing values, since it also tells 0.0
            // from -0.0.
            for (int i = 0; i < kBlock; ++i)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(out[i]),
                          std::bit_cast<std::uint64_t>(windowSum(window, c, test.delay, i)))
                    << "length " << test.length << " block " << block << " i " << i;
        }
    }
}

TEST(ConvolutionFilterTest, CentredFilterKeepsAnImpulseInPlace)
{
    // Powers of two keep the products and sums exact, so plain equality is enough.
    const std::vector<double> c = {0.25, 0.5, 0.25};
    TConvolutionFilter<short, double> filter(c.data(), 3, 1);
    const short previous[kBlock] = {0, 0, 0, 0};
    const short current[kBlock] = {0, 0, 0, 8};
    const short next[kBlock] = {4, 0, 0, 0};
    double out[kBlock];
    // Output 2 is 0.25 × 8 = 2, looking one sample ahead; output 3 is 0.5 × 8 + 0.25 × 4 = 5.
    filter.filterBlocks(current, out, previous, next, kBlock);
    // Sample 3 and the first sample of the next block.
    EXPECT_EQ(std::vector<double>(out, out + kBlock), (std::vector<double>{0.0, 0.0, 2.0, 5.0}));
    // Without the next block its sample is left out.
    filter.filterBlocks(current, out, previous, nullptr, kBlock);
    EXPECT_EQ(std::vector<double>(out, out + kBlock), (std::vector<double>{0.0, 0.0, 2.0, 4.0}));
    const short first[kBlock] = {8, 0, 0, 0};
    // With no block before it, output 0 is just 0.5 × 8 = 4, and output 1 gets 0.25 × 8 = 2 from
    // the sample behind it.
    filter.filterBlocks(first, out, nullptr, nullptr, kBlock);
    EXPECT_EQ(std::vector<double>(out, out + kBlock), (std::vector<double>{4.0, 2.0, 0.0, 0.0}));
}

TEST(ConvolutionFilterTest, FilterBlocksMatchesFilterWindow)
{
    const std::vector<double> c = randomCoefficients(7, 3);
    TConvolutionFilter<short, short> filter(c.data(), 7, 3);
    Fake signal(1, 3);
    for (int block = 0; block < 3; ++block) {
        TFilterWindow<short> window(&signal, 0, block);
        short fromWindow[kBlock];
        short fromBlocks[kBlock];
        filter.filterWindow(window, fromWindow);
        filter.filterBlocks(window.getCurrent(), fromBlocks, window.getPrevious(), window.getNext(), kBlock);
        for (int i = 0; i < kBlock; ++i) {
            EXPECT_EQ(fromBlocks[i], fromWindow[i]);
            // Comparing with the reference too catches an error that both forms share.
            EXPECT_EQ(fromWindow[i], saturatingCast<short>(windowSum(window, c, 3, i)));
        }
    }
}

TEST(ConvolutionFilterTest, EmptyFilterGivesZeros)
{
    TConvolutionFilter<short, short> filter(nullptr, 0, 0);
    const short current[kBlock] = {1, 2, 3, 4};
    // Filled with 9 so that the test fails if the filter leaves the output untouched instead of
    // writing zeros.
    short out[kBlock] = {9, 9, 9, 9};
    filter.filterBlocks(current, out, nullptr, nullptr, kBlock);
    EXPECT_EQ(std::vector<short>(out, out + kBlock), (std::vector<short>{0, 0, 0, 0}));
}

// A 16-bit output truncates toward zero and saturates in both forms; it
// never wraps (70000 stays 32767 in filterBlocks too).
TEST(ConvolutionFilterTest, SixteenBitOutputSaturatesInBothForms)
{
    struct Case {
        double coefficient;
        short expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // -32768.9 comes into range by truncation alone, while ±70000 and 1e300 must be clamped. NaN,
    // which has no nearest value, gives 0.
    const Case cases[] = {{32767.9, 32767},   {-3.7, -3},         {3.7, 3}, {70000.0, 32767},
                          {-70000.0, -32768}, {-32768.9, -32768}, {nan, 0}, {1e300, 32767}};
    for (const Case& test : cases) {
        // One tap with delay 0 over samples of 1 makes each output the coefficient itself,
        // converted to 16 bits.
        TConvolutionFilter<short, short> filter(&test.coefficient, 1, 0);
        const short current[kBlock] = {1, 1, 1, 1};
        short out[kBlock];
        filter.filterBlocks(current, out, nullptr, nullptr, kBlock);
        EXPECT_EQ(out[0], test.expected) << test.coefficient;
        Fake signal(1, 1);
        TFilterWindow<short> window(&signal, 0, 0);  // sample 1 is 1
        filter.filterWindow(window, out);
        EXPECT_EQ(out[1], test.expected) << test.coefficient;
    }
}

#ifndef NDEBUG
// Built only without NDEBUG, because assert() compiles to nothing when it is defined and the
// statements would not die.
TEST(ConvolutionFilterDeathTest, NegativeLengthsAreAsserted)
{
    const double c = 1.0;
    using Filter = TConvolutionFilter<short, short>;
    // The alias keeps the comma of the template arguments out of the macro call, where it would
    // split the argument. The empty pattern accepts whatever the assertion prints.
    EXPECT_DEATH(Filter(&c, -1, 0), "");
    Filter filter(&c, 1, 0);
    short out[1];
    // A valid filter is used here, so the negative count is what must trip the assertion.
    EXPECT_DEATH(filter.filterBlocks(out, out, nullptr, nullptr, -1), "");
}
#endif

}  // namespace

}  // namespace convolution_filter_test
