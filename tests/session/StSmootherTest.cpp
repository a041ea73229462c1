/*
 * Feeds values to a smoother and checks the mean after each, while it fills, once old values drop
 * out, and before the first value, when it is 0.
 */
#include "session/StSmoother.h"

#include <gtest/gtest.h>

namespace st_smoother_test {

namespace {

TEST(StSmootherTest, AnswersTheMeanOfTheValuesHeldNewestIncluded)
{
    // With two values held the divisor is 2, not 3: (1 + 2) / 2 = 1.5.
    StSmoother smoother(3);
    struct Step {
        double value, mean;
    };
    // The fourth value replaces the first: 2, 3, 4.
    for (const Step& step : {Step{1, 1}, Step{2, 1.5}, Step{3, 2}, Step{4, 3}, Step{-9, -2 / 3.0}, Step{0, -5 / 3.0}}) {
        EXPECT_DOUBLE_EQ(smoother.add(step.value), step.mean) << step.value;
        EXPECT_DOUBLE_EQ(smoother.getLastMean(), step.mean);
    }
}

TEST(StSmootherTest, ASmootherOfOneFollowsItsValues)
{
    StSmoother smoother(1);
    EXPECT_EQ(smoother.getLastMean(), 0);
    EXPECT_EQ(smoother.add(5), 5);
    EXPECT_EQ(smoother.add(-2), -2);
}

}  // namespace

}  // namespace st_smoother_test
