/*
 * Pins down how a value splits into a signed mantissa and a power of ten, and how a raw step is
 * rounded up. Infinities and NaN go through both functions too, where a call that never returned
 * would hang the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "displays/TrendScale.h"

namespace trend_scale_test {

namespace {

// The mantissa's size stays below ten, so 10 gives 1 with exponent 1; zero has no such mantissa
// and gives 0 and 0.
TEST(TrendScaleTest, DecomposesIntoAMantissaBetweenOneAndTenWithTheValuesSign)
{
    struct Case {
        double x;
        double mantissa;
        int exponent;
    };
    for (const Case& c : {Case{-0.0042, -4.2, -3},
                          {0, 0, 0},
                          {9.99, 9.99, 0},
                          {10, 1, 1},
                          {0.2, 2, -1},
                          {123456, 1.23456, 5},
                          {-1, -1, 0}}) {
        // No case expects 99, so an output left unwritten fails.
        double mantissa = 99;
        int exponent = 99;
        trendscale::decomposeDecimal(c.x, mantissa, exponent);
        EXPECT_NEAR(mantissa, c.mantissa, 1e-12) << c.x;
        EXPECT_EQ(exponent, c.exponent) << c.x;
    }
}

TEST(TrendScaleTest, AValueThatIsNotFiniteReturnsAtOnce)
{
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        double mantissa = 0;
        int exponent = 7;
        trendscale::decomposeDecimal(x, mantissa, exponent);
        EXPECT_EQ(exponent, 0);
        // NaN never equals itself and needs isnan; an infinity must come back with its sign.
        EXPECT_TRUE(std::isnan(x) ? std::isnan(mantissa) : mantissa == x);
        EXPECT_FALSE(std::isfinite(trendscale::roundedStep(x)));
    }
}

TEST(TrendScaleTest, StepsRoundUpToTwoFiveOrTenTimesAPowerOfTen)
{
    // A raw step of exactly 1 or 10 moves on to 2 or 20, while 0.2 and 5 stay as they are.
    for (const auto& [raw, step] : {std::pair{0.2, 0.2},
                                    {0.3, 0.5},
                                    {9.99, 10.0},
                                    {10.0, 20.0},
                                    {0.042, 0.05},
                                    {3.0, 5.0},
                                    {5.0, 5.0},
                                    {6.0, 10.0},
                                    {1.0, 2.0},
                                    {0.0, 2.0}})
        EXPECT_NEAR(trendscale::roundedStep(raw), step, 1e-12) << raw;
}

}  // namespace

}  // namespace trend_scale_test
