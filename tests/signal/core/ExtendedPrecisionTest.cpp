/*
 * Checks arithmetic that turns a time in seconds and a sampling rate into sample counts and
 * positions, keeping the tiny error of the decimal constant instead of rounding it away. A double
 * such as 0.3 lies slightly below its decimal value and 0.1 slightly above, and after truncation
 * that difference moves the result by a whole sample. The tests fix these results for single
 * products, for offsets added to a position and for sums of two products, along with saturation
 * and NaN.
 */
#include "signal/core/ExtendedPrecision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace extended_precision_test {

namespace {

struct ProductCase {
    double constant;
    double factor;
    int expected;
};

// The lengths and times that recordings, beat records and averages are built on.
TEST(ExtendedPrecisionTest, TruncatedProductsKeepTheConstantsExcessOrShortfall)
{
    // The double 0.3 is a little under three tenths, so times 1000 it is just below 300 and
    // truncates to 299; 0.8 is a little over and gives 800. A plain double product would round to
    // 300 first.
    const ProductCase cases[] = {
        {0.3, 1000, 299}, {0.299, 1000, 298}, {3.8, 1000, 3799}, {0.8, 1000, 800},   {1.8, 1000, 1800},
        {3.8, 500, 1899}, {0.8, 500, 400},    {1.8, 500, 900},   {0.3, 500, 149},    {3.8, 250, 949},
        {0.8, 250, 200},  {1.8, 250, 450},    {0.3, 250, 74},    {-0.3, 1000, -299},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtendedPrecision::truncatedProduct(c.constant, c.factor), c.expected)
            << c.constant << " x " << c.factor;
}

struct OffsetCase {
    double constant;
    int expectedOffset;
};

// Window bounds of detection and delineation at 250 Hz.
TEST(ExtendedPrecisionTest, OffsetsAt250HzHoldAtEveryPosition)
{
    // The double 0.1 exceeds a tenth, so -0.1 x 250 is just below -25. Position 100 then lands
    // just under 75 and truncates to 74, an offset of -26, whereas +0.1 gives 25.
    const OffsetCase cases[] = {
        {-0.1, -26}, {0.1, 25},   {-0.02, -6},  {0.02, 5},  {0.05, 12},  {0.01, 2},
        {-0.01, -3}, {-0.2, -51}, {-0.005, -2}, {0.005, 1}, {-0.3, -75}, {0.4, 100},
    };
    // In a plain double sum the excess of about 1e-15 would vanish even at position 100, so these
    // positions up to 1 << 30 show that the offset does not depend on the magnitude.
    const int positions[] = {100, 2053, 2054, 4096, 65536, 1'000'000, 81'920'000, 1 << 30};
    for (const auto& c : cases) {
        // The same offset formed once and applied at every position, as a scan applies it.
        const ExtendedPrecision::PositionOffset once(c.constant, 250);
        for (int position : positions) {
            EXPECT_EQ(ExtendedPrecision::offsetPosition(position, c.constant, 250), position + c.expectedOffset)
                << position << " + " << c.constant << " x 250";
            EXPECT_EQ(once.from(position), position + c.expectedOffset) << position << " + " << c.constant << " once";
        }
    }
}

TEST(ExtendedPrecisionTest, NegativeOffsetResultsTruncateTowardZero)
{
    EXPECT_EQ(ExtendedPrecision::offsetPosition(3, -0.02, 250), -2);  // trunc(-2.0000...1)
    EXPECT_EQ(ExtendedPrecision::offsetPosition(5, -0.02, 250), 0);   // trunc(-0.0000...1)
    // The same constant shifts a large position by -26. Below zero, truncation goes upward, so
    // from 0 the result is -25.
    EXPECT_EQ(ExtendedPrecision::offsetPosition(0, -0.1, 250), -25);
    EXPECT_EQ(ExtendedPrecision::offsetPosition(-10, 0.5, 250), 115);  // whole product: exact
}

TEST(ExtendedPrecisionTest, ResultsSaturateAndNaNGivesZero)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    EXPECT_EQ(ExtendedPrecision::truncatedProduct(1e300, 1000), kMax);
    EXPECT_EQ(ExtendedPrecision::truncatedProduct(-1e300, 1000), kMin);
    EXPECT_EQ(ExtendedPrecision::truncatedProduct(std::nan(""), 1000), 0);
    // Adding 25 would pass the largest int, so the result stops there. A NaN offset gives 0, not
    // the unchanged position.
    EXPECT_EQ(ExtendedPrecision::offsetPosition(kMax - 3, 0.1, 250), kMax);
    EXPECT_EQ(ExtendedPrecision::offsetPosition(100, std::nan(""), 250), 0);
}

TEST(ExtendedPrecisionTest, OffsetsOfTwoProductsHoldAtEveryPosition)
{
    // n - 0.05 x 250 + 0.01 x 250 is n - 10.0000...6: n - 11; n + 0.05 x 250 - 0.01 x 250 is n + 10.
    const long double down = ExtendedPrecision::product(-0.05, 250) + ExtendedPrecision::product(0.01, 250);
    const long double up = ExtendedPrecision::product(0.05, 250) - ExtendedPrecision::product(0.01, 250);
    // The two products are added in long double before the position is involved, so their combined
    // excess still decides which way the result falls.
    for (int position : {100, 2053, 2054, 65536, 1'000'000, 81'920'000, 1 << 30}) {
        EXPECT_EQ(ExtendedPrecision::offsetPosition(position, down), position - 11) << position;
        EXPECT_EQ(ExtendedPrecision::offsetPosition(position, up), position + 10) << position;
    }
    EXPECT_EQ(ExtendedPrecision::offsetPosition(5, down), -5);  // toward zero
}

}  // namespace

}  // namespace extended_precision_test
