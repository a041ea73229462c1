/*
 * Exercises RateCourse, a heart rate over time given by knots that are joined by straight lines.
 * The two factories, exerciseTest and steps, are checked by sampling the finished course at chosen
 * times. Input that cannot form a course must throw at construction.
 */
#include "ecgsynth/RateCourse.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"

namespace rate_course_test {

using namespace ecgsynth;

TEST(RateCourse, InterpolatesBetweenKnotsAndHoldsBeyondThem)
{
    const RateCourse course({{0, 60}, {10, 60}, {20, 160}});
    EXPECT_DOUBLE_EQ(course.bpmAt(-1), 60);
    EXPECT_DOUBLE_EQ(course.bpmAt(5), 60);
    EXPECT_DOUBLE_EQ(course.bpmAt(15), 110);
    EXPECT_DOUBLE_EQ(course.bpmAt(20), 160);
    EXPECT_DOUBLE_EQ(course.bpmAt(99), 160);
    EXPECT_DOUBLE_EQ(course.durationSec(), 20);
    EXPECT_DOUBLE_EQ(course.peakBpm(), 160);
}

TEST(RateCourse, ExerciseTestRestsClimbsAndRecovers)
{
    // Rest ends at 60 s and the climb at 660 s, so 360 s is halfway from 70 to 170, at 120.
    // Recovery falls faster at first: 100 s after the peak it is at 105, where a straight line
    // down to 80 would still be at 140.
    const RateCourse course = RateCourse::exerciseTest(60, 600, 300, 70, 170);
    EXPECT_DOUBLE_EQ(course.durationSec(), 960);
    EXPECT_DOUBLE_EQ(course.bpmAt(30), 70);
    EXPECT_DOUBLE_EQ(course.bpmAt(360), 120);
    EXPECT_DOUBLE_EQ(course.bpmAt(660), 170);
    EXPECT_DOUBLE_EQ(course.bpmAt(760), 105);
    EXPECT_DOUBLE_EQ(course.bpmAt(960), 80);
    EXPECT_DOUBLE_EQ(course.restBpm(), 70);
    EXPECT_DOUBLE_EQ(RateCourse::exerciseTest(10, 20, 0, 70, 170).durationSec(), 30);
}

TEST(RateCourse, StepsHoldTheirRateAfterAShortChangeFromTheStepBefore)
{
    // The change takes the first 2 s of the new step's own time, so the total stays 45 + 60 + 30 =
    // 135 s and 46 s lies midway between 70 and 110.
    const RateCourse course = RateCourse::steps({{45, 70}, {60, 110}, {30, 90}}, 2);
    EXPECT_DOUBLE_EQ(course.durationSec(), 135);
    const struct {
        double timeSec;
        double bpm;
    } expected[] = {{0, 70}, {44.9, 70}, {45, 70}, {46, 90}, {47, 110}, {104.9, 110}, {106, 100}, {107, 90}, {135, 90}};
    for (const auto& e : expected)
        EXPECT_NEAR(course.bpmAt(e.timeSec), e.bpm, 1e-9) << e.timeSec;
    EXPECT_DOUBLE_EQ(RateCourse::steps({{10, 80}}, 2).bpmAt(10), 80);
}

TEST(RateCourse, RefusesStepsThatDoNotMakeACourse)
{
    // The third case fails because a 2 s step is used up by its 2 s transition, leaving no time to
    // hold the rate.
    const struct {
        std::vector<RateCourse::Step> steps;
        double transitionSec;
    } invalid[] = {{{}, 2},
                   {{{0, 70}}, 2},
                   {{{10, 70}, {2, 90}}, 2},
                   {{{10, 70}, {20, 0}}, 2},
                   {{{10, 70}, {20, 90}}, 0},
                   {{{10, 70}, {20, 90}}, -1}};
    for (const auto& c : invalid)
        EXPECT_THROW(RateCourse::steps(c.steps, c.transitionSec), Exception)
            << c.steps.size() << " " << c.transitionSec;
}

TEST(RateCourse, RefusesKnotsThatDoNotMakeACourse)
{
    // Refused are fewer than two knots, a first knot not at 0 s, times that repeat or go back, and
    // a zero rate.
    const std::vector<std::vector<RateCourse::Knot>> invalid = {
        {}, {{0, 60}}, {{1, 60}, {2, 60}}, {{0, 60}, {0, 70}}, {{0, 60}, {5, 0}}, {{0, 60}, {5, 70}, {4, 80}}};
    for (const auto& knots : invalid) {
        EXPECT_THROW(RateCourse{knots}, Exception) << knots.size();
    }
}

}  // namespace rate_course_test
