/*
 * Checks VectorPropio, a vector of doubles, against results worked out by hand. The helpers vec
 * and values convert to and from std::vector so that whole contents can be compared in one line.
 * Most comparisons are exact, because the inputs are small integers or binary fractions;
 * convolution is also compared bit for bit with a plain reference sum, which ties it to one order
 * of additions. The clipping tests build synthetic stretches whose flat runs sit just on either
 * side of the thresholds.
 */
#include "signal/core/VectorPropio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vector_propio_test {

namespace {

// The list is destroyed when the function returns, so the tests rely on the constructor copying
// the values.
VectorPropio vec(std::vector<double> values)
{
    return VectorPropio(values.data(), static_cast<int>(values.size()));
}

std::vector<double> values(const VectorPropio& v)
{
    return {v.getData(), v.getData() + v.getCount()};
}

using Values = std::vector<double>;

TEST(VectorPropioTest, ConstructorsSizeAndFill)
{
    // Parentheses, not braces: Values(10, 0.0) is ten zeros, while braces would make a list of two
    // numbers.
    EXPECT_EQ(values(VectorPropio()), Values(10, 0.0));
    EXPECT_EQ(values(VectorPropio(3)), Values(3, 0.0));
    EXPECT_EQ(values(VectorPropio(0)), Values());
    const double raw[] = {1.5, -2.0};
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(values(VectorPropio(raw, 2)), (Values{1.5, -2.0}));
}

TEST(VectorPropioTest, CopiesAreDeep)
{
    VectorPropio a = vec({1, 2, 3});
    VectorPropio b(a);
    // Starts with five elements, so the assignment must change the size as well as the contents.
    VectorPropio c(5);
    c = a;
    *a.at(0) = 9;
    EXPECT_EQ(values(b), (Values{1, 2, 3}));
    EXPECT_EQ(values(c), (Values{1, 2, 3}));

    VectorPropio& self = c;
    // Self-assignment: releasing the old storage before copying would lose the values.
    c = self;
    EXPECT_EQ(values(c), (Values{1, 2, 3}));
}

TEST(VectorPropioTest, InPlaceArithmetic)
{
    VectorPropio v = vec({1, 2, 3});
    v.subtract(1);
    EXPECT_EQ(values(v), (Values{0, 1, 2}));
    v += vec({10, 20, 30, 40});  // a longer operand is read only up to v's count
    EXPECT_EQ(values(v), (Values{10, 21, 32}));
    v -= vec({10, 20, 30});
    EXPECT_EQ(values(v), (Values{0, 1, 2}));
}

TEST(VectorPropioTest, NormalizeScalesToUnitNormUnlessTiny)
{
    VectorPropio v = vec({3, 4});
    v.normalize();
    EXPECT_DOUBLE_EQ(*v.at(0), 0.6);
    EXPECT_DOUBLE_EQ(*v.at(1), 0.8);
    // energy() is the sum of squares, 0.36 + 0.64.
    EXPECT_DOUBLE_EQ(v.energy(), 1.0);

    // A zero vector has no direction to keep and would divide by zero. The second one has a norm
    // of about 7.1e-7 and must come back exactly as it was.
    for (const Values& unchanged : {Values{0, 0, 0}, Values{5e-7, 5e-7}}) {
        VectorPropio w = vec(unchanged);
        w.normalize();
        EXPECT_EQ(values(w), unchanged);
    }
}

TEST(VectorPropioTest, Statistics)
{
    const VectorPropio v = vec({2, -1, 5, 0});
    EXPECT_DOUBLE_EQ(v.mean(), 1.5);
    EXPECT_DOUBLE_EQ(v.energy(), 30.0);
    EXPECT_DOUBLE_EQ(v.max(), 5.0);
    double min = 0;
    double max = 0;
    v.minMax(min, max);
    EXPECT_EQ(min, -1.0);
    EXPECT_EQ(max, 5.0);

    // A single negative value shows that the search starts from the data: a maximum starting at 0
    // would stay 0.
    vec({-7}).minMax(min, max);
    EXPECT_EQ(min, -7.0);
    EXPECT_EQ(max, -7.0);
    // An empty vector gives 0 rather than 0 / 0.
    EXPECT_EQ(VectorPropio(0).mean(), 0.0);
}

TEST(VectorPropioTest, BuildersLeaveOperandsUnchanged)
{
    const VectorPropio a = vec({1, 2, 3});
    const VectorPropio b = vec({10, 20, 30, 40});
    EXPECT_EQ(values(a.reverse()), (Values{3, 2, 1}));
    // The result takes the length of the first operand, so the 40 is ignored.
    EXPECT_EQ(values(VectorPropio::add(a, b)), (Values{11, 22, 33}));
    EXPECT_EQ(values(VectorPropio::scale(-2, a)), (Values{-2, -4, -6}));
    EXPECT_EQ(values(a), (Values{1, 2, 3}));
    EXPECT_EQ(values(b), (Values{10, 20, 30, 40}));
}

TEST(VectorPropioTest, ConvolveIsFull)
{
    // n + m - 1 = 4 outputs: 1, 2 - 1, 3 - 2 and -3. The next check swaps the operands and must
    // give the same.
    EXPECT_EQ(values(VectorPropio::convolve(vec({1, 2, 3}), vec({1, -1}))), (Values{1, 1, 1, -3}));
    EXPECT_EQ(values(VectorPropio::convolve(vec({1, -1}), vec({1, 2, 3}))), (Values{1, 1, 1, -3}));
    EXPECT_EQ(values(VectorPropio::convolve(vec({4}), vec({-2}))), (Values{-8}));
}

TEST(VectorPropioTest, ConvolveSumsEachOutputInTapOrder)
{
    // Values of wide magnitudes make the order of the additions show in the
    // last bits: every output must equal the one-at-a-time sum bit for bit.
    auto wide = [](int count, int seed) {
        VectorPropio v(count);
        unsigned state = static_cast<unsigned>(seed);
        for (int i = 0; i < count; ++i) {
            // Unsigned arithmetic wraps by definition, so a seed yields the same values on each
            // run. Below, the upper 24 bits are centred on zero and scaled by a power of two from
            // -20 to 19.
            state = state * 1664525u + 1013904223u;
            *v.at(i) = std::ldexp(static_cast<double>(state >> 8) - 8388608.0, static_cast<int>(state % 40) - 20);
        }
        return v;
    };
    for (int m : {1, 3, 8, 48}) {
        // Lengths below, at and above m, so that either operand can be the one that limits the
        // sum.
        for (int n : {1, 5, 47, 48, 55, 56, 57, 750}) {
            const VectorPropio a = wide(n, n + 7 * m);
            const VectorPropio b = wide(m, m);
            const VectorPropio c = VectorPropio::convolve(a, b);
            ASSERT_EQ(c.getCount(), n + m - 1);
            for (int i = 0; i < n + m - 1; ++i) {
                double sum = 0.0;
                // The bounds keep j inside b and i - j inside a. With n = 5, m = 3 and i = 6 only
                // j = 2 remains, b[2] × a[4]. Rising j is the order the result must reproduce.
                for (int j = std::max(0, i - n + 1); j <= std::min(m - 1, i); ++j)
                    sum += *b.at(j) * *a.at(i - j);
                ASSERT_EQ(*c.at(i), sum) << n << " " << m << " " << i;
            }
            // A part begun anywhere, across the side-by-side groups, gives the same numbers.
            for (int begin : {0, 1, 5, m - 1, n + m - 2}) {
                // For the smallest sizes some starts lie past the last output: with n = m = 1
                // there is only output 0.
                if (begin >= n + m - 1) continue;
                const int end = std::min(n + m - 1, begin + 7);
                std::vector<double> part(static_cast<std::size_t>(end - begin));
                // Output `begin` goes to part[0], so the buffer needs just end - begin elements.
                VectorPropio::convolvePart(a, b, begin, end, part.data());
                for (int i = begin; i < end; ++i)
                    ASSERT_EQ(part[static_cast<std::size_t>(i - begin)], *c.at(i)) << n << " " << m << " " << i;
            }
        }
    }
}

TEST(VectorPropioTest, WaveletFiltersFromAtrousRule)
{
    // The second-scale filter of the quadratic-spline wavelet is h * upsample(g).
    const VectorPropio h = vec({0.125, 0.375, 0.375, 0.125});
    // Gives {-2, 0, 2}. Convolved with h, the third output is 0.375 × -2 + 0.125 × 2 = -0.5.
    const VectorPropio g1 = VectorPropio::upsample(vec({-2, 2}));
    EXPECT_EQ(values(VectorPropio::convolve(h, g1)), (Values{-0.25, -0.75, -0.5, 0.5, 0.75, 0.25}));
}

TEST(VectorPropioTest, Shift)
{
    const VectorPropio v = vec({1, 2, 3, 4});
    struct Case {
        int k;
        Values expected;
    };
    // Positive k moves values to higher indices, negative k to lower ones, and zeros fill the gap.
    // From a distance of 4, the length, nothing is left. With the last k, i - k would already
    // exceed int at i = 1, so a huge shift needs handling before such arithmetic.
    const Case cases[] = {
        {0, {1, 2, 3, 4}},  {2, {0, 0, 1, 2}}, {-1, {2, 3, 4, 0}},          {4, {0, 0, 0, 0}},
        {-4, {0, 0, 0, 0}}, {9, {0, 0, 0, 0}}, {-2147483647, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values(VectorPropio::shift(v, c.k)), c.expected) << "k = " << c.k;
}

TEST(VectorPropioTest, UpsampleAndDownsample)
{
    // n values become 2n - 1, with no zero after the last.
    EXPECT_EQ(values(VectorPropio::upsample(vec({1, 2, 3}))), (Values{1, 0, 2, 0, 3}));
    EXPECT_EQ(values(VectorPropio::upsample(vec({7}))), (Values{7}));
    EXPECT_EQ(values(VectorPropio::downsample(vec({1, 2, 3, 4, 5}))), (Values{1, 3, 5}));
    // Elements at even indices stay, (n + 1) / 2 of them, so the 4 is dropped.
    EXPECT_EQ(values(VectorPropio::downsample(vec({1, 2, 3, 4}))), (Values{1, 3}));
    EXPECT_EQ(values(VectorPropio::downsample(vec({1}))), (Values{1}));
}

// A one-second stretch of 1000 samples of a 12-bit converter (limit 1024)
// with flat runs of `runLength` samples at `level`, spaced apart by ramps.
VectorPropio stretchWithRuns(int runs, int runLength, double level)
{
    std::vector<double> samples(1000, 0.0);
    // Neighbours differ throughout, even at the drop from 360 to 0, so the ramp adds no flat run.
    for (int i = 0; i < 1000; ++i)
        samples[static_cast<std::size_t>(i)] = (i % 37) * 10.0;  // 0..360
    // Runs start at 10, 210, 410 and so on. runLength must stay below 200, or neighbouring runs
    // would merge, and the last run must end within the 1000 samples.
    for (int r = 0; r < runs; ++r) {
        for (int k = 0; k < runLength; ++k)
            samples[static_cast<std::size_t>(10 + r * 200 + k)] = level;
    }
    return vec(samples);
}

TEST(VectorPropioTest, IsClipped)
{
    struct Case {
        const char* name;
        VectorPropio stretch;
        bool clipped;
    };
    // Two ways to count as clipped appear here: four or more flat runs near full scale, or more
    // than 35 % of the samples in them. Three runs of 150 are 45 %; 350 samples are exactly 35 %
    // and don't count, 352 do. Level 1000 stays under the limit of 1024.
    const Case cases[] = {
        {"worked example: three runs of 150 at 2047", stretchWithRuns(3, 150, 2047), true},
        {"three short runs at the maximum", stretchWithRuns(3, 5, 2047), false},
        {"four short runs at the maximum", stretchWithRuns(4, 5, 2047), true},
        {"four short runs at the minimum", stretchWithRuns(4, 5, -2048), true},
        {"four runs far from full scale", stretchWithRuns(4, 5, 1000), false},
        {"runs of one sample do not count", stretchWithRuns(5, 1, 2047), false},
        {"350 samples flat is at most 35 %", stretchWithRuns(2, 175, 2047), false},
        {"352 samples flat is more than 35 %", stretchWithRuns(2, 176, 2047), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stretch.isClipped(1000, 12), c.clipped) << c.name;
}

TEST(VectorPropioTest, IsClippedCountsARunOpenAtTheEnd)
{
    // 11 bits: limit 512. The ramp 100..190 has no flat run of its own.
    for (const auto& [flatAtEnd, clipped] : {std::pair{40, true}, std::pair{35, false}}) {
        std::vector<double> samples(100, 0.0);
        for (int i = 0; i < 100; ++i)
            samples[static_cast<std::size_t>(i)] = i < 100 - flatAtEnd ? 100 + (i % 10) * 10 : 600;
        // No differing sample follows the run to close it, so it has to be counted when the data
        // ends. 40 of 100 samples exceed 35 %; 35 only equal it.
        EXPECT_EQ(vec(samples).isClipped(100, 11), clipped) << flatAtEnd << " flat samples at the end";
    }
}

#ifndef NDEBUG
TEST(VectorPropioDeathTest, PreconditionsAreAsserted)
{
    VectorPropio v = vec({1, 2, 3});
    const VectorPropio shorter = vec({1, 2});
    EXPECT_DEATH(v.at(3), "");
    EXPECT_DEATH(v.at(-1), "");
    // The right operand is read up to v's count, so a shorter one would be read past its end; a
    // longer one is accepted.
    EXPECT_DEATH(v += shorter, "");
    EXPECT_DEATH(VectorPropio::add(v, shorter), "");
    // An empty vector has no maximum, whereas mean() returns 0 for it.
    EXPECT_DEATH(VectorPropio(0).max(), "");
}
#endif

}  // namespace

}  // namespace vector_propio_test
