// The protocol editor's plain rules: the order of stages a protocol may run
// in, the stage duration as the stage editor shows and reads it, and the ramp
// arithmetic that turns the ramp page into stages a treadmill runs.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "study/ErgoProtocol.h"
#include "study/RampArithmetic.h"
#include "study/StageDuration.h"
#include "study/StageOrder.h"

namespace protocol_rules_test {

namespace {

// Short names let each row of the order table read as a sequence. Being plain int, they can stand
// beside the raw value 3 in a row.
constexpr int R = TErgoProtocolStage::REST;
constexpr int E = TErgoProtocolStage::EXERCISE;
constexpr int V = TErgoProtocolStage::RECOVERY;

// Builds a protocol holding just a type and a run of phases. Each stage is inserted at the current
// count, that is, at the end, so the order of the list is the order of the stages; an empty list
// gives a protocol without stages.
TErgoProtocol protocolOf(int type, const std::vector<int>& phases)
{
    TErgoProtocol protocol;
    protocol.setType(type);
    for (int phase : phases)
        protocol.insertStage(protocol.getStageCount()).setPhase(phase);
    return protocol;
}

// With a machine, the order is one or more rests, then one or more exercises, then one or more
// recoveries, with no return to an earlier phase. ECG and GENERIC also take a lone rest, and ECG
// takes rest and recovery without exercise. Once there is exercise, a missing recovery is refused
// for GENERIC too.
TEST(StageOrderTest, AcceptsRestThenExerciseThenRecoveryAndASingleRestOnlyWithoutAMachine)
{
    struct Case {
        int type;
        std::vector<int> phases;
        bool valid;
    };
    const Case cases[] = {
        {TErgoProtocol::TREADMILL, {}, false},
        {TErgoProtocol::GENERIC, {}, false},
        {TErgoProtocol::TREADMILL, {R, V}, false},
        {TErgoProtocol::ERGOMETER, {R, V}, false},
        {TErgoProtocol::ECG, {R, V}, true},
        {TErgoProtocol::ECG, {R}, true},
        {TErgoProtocol::GENERIC, {R}, true},
        {TErgoProtocol::TREADMILL, {R}, false},
        {TErgoProtocol::ERGOMETER, {R}, false},
        {TErgoProtocol::GENERIC, {E}, false},
        {TErgoProtocol::TREADMILL, {R, E, V}, true},
        {TErgoProtocol::TREADMILL, {R, R, E, V, V}, true},
        {TErgoProtocol::ERGOMETER, {R, E, E, E, V}, true},
        {TErgoProtocol::TREADMILL, {E, R, V}, false},
        {TErgoProtocol::TREADMILL, {R, E}, false},
        {TErgoProtocol::GENERIC, {R, E}, false},
        {TErgoProtocol::TREADMILL, {R, E, V, E, V}, false},
        {TErgoProtocol::TREADMILL, {R, E, R, E, V}, false},
        {TErgoProtocol::TREADMILL, {R, E, 3, V}, false},
    };
    for (const Case& c : cases) {
        // The phases are joined as digits only for the failure message, which then names the row
        // that broke.
        std::string phases;
        for (int phase : c.phases)
            phases += std::to_string(phase);
        EXPECT_EQ(isStageOrderValid(protocolOf(c.type, c.phases)), c.valid) << "type " << c.type << " " << phases;
    }
}

// Minutes are not carried into hours: 75 * 60 s stays "75:00". A fraction is cut, not rounded, so
// 59.9 gives "00:59" and not "01:00", and a negative duration shows as zero.
TEST(StageDurationTest, ShowsWholeMinutesAndSecondsWithoutWrappingAtTheHour)
{
    const std::pair<double, const char*> cases[] = {
        {180, "03:00"},  {489, "08:09"},  {75 * 60, "75:00"}, {65 * 60, "65:00"},
        {5999, "99:59"}, {59.9, "00:59"}, {0, "00:00"},       {-5, "00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatStageDuration(seconds), text) << seconds;
}

// A blank or an underscore before the digit counts as an unfilled place, so " 5:07" and "_5:07"
// both give 5 * 60 + 7 = 307. "08:09" and "09:09" guard against reading a leading zero as octal,
// where 8 and 9 are no digits. A zero duration is refused like malformed text, as are seconds from
// 60 up and a field without its colon.
TEST(StageDurationTest, ReadsMinutesColonSecondsInDecimalAndRefusesTheRest)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"03:00", 180},          {"08:09", 489},          {"09:09", 549},
        {"75:00", 4500},         {"99:59", 5999},         {" 5:07", 307},
        {"_5:07", 307},          {"5:07", 307},           {"00:01", 1},
        {"00:00", std::nullopt}, {"", std::nullopt},      {":", std::nullopt},
        {"  :  ", std::nullopt}, {"02:60", std::nullopt}, {"02:", std::nullopt},
        {":30", std::nullopt},   {"1a:00", std::nullopt}, {"100:00", std::nullopt},
        {"-1:30", std::nullopt}, {"0230", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(parseStageDuration(text), seconds) << '"' << text << '"';
}

// The second argument is the number of minute digits allowed. With 3, "120:30" gives 120 * 60 + 30
// = 7230 and "999:59" gives 59999, while a fourth digit is still refused. The default refuses
// "100:00" in the test above.
TEST(StageDurationTest, AFieldOfThreeMinuteDigitsReadsStagesOfAnHourOrMore)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"75:00", 4500}, {"120:30", 7230}, {"_75:00", 4500}, {"999:59", 59999}, {"1000:00", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(parseStageDuration(text, 3), seconds) << '"' << text << '"';
}

// The round trip starts at 1 because 0 is shown as "00:00", which the reader refuses, and stops at
// 5999, which is "99:59", the most that two minute digits hold.
TEST(StageDurationTest, WhatIsShownReadsBackUnchanged)
{
    for (int seconds : {1, 59, 60, 180, 489, 3600, 4500, 5999})
        EXPECT_EQ(parseStageDuration(formatStageDuration(seconds)), seconds);
}

// The uptake is c1 * speed + c2 * speed * incline + 3.5, with speed in km/h and incline in
// percent.
TEST(RampArithmeticTest, OxygenUptakeOfWalkingAndJogging)
{
    EXPECT_FLOAT_EQ(ramp::getVO2Coefficients(false).c1, 1.675f);
    EXPECT_FLOAT_EQ(ramp::getVO2Coefficients(false).c2, 0.3015f);
    EXPECT_FLOAT_EQ(ramp::getVO2Coefficients(true).c1, 3.35f);
    EXPECT_FLOAT_EQ(ramp::getVO2Coefficients(true).c2, 0.15075f);
    // Speed and incline are passed in tenths: 60 and 158 mean 6.0 km/h and 15.8 %, so 6 * 1.675 +
    // 6 * 15.8 * 0.3015 + 3.5 = 10.05 + 28.5822 + 3.5 = 42.1322.
    EXPECT_NEAR(ramp::computeVO2(false, 60, 158), 42.1322, 1e-4);
    EXPECT_NEAR(ramp::computeVO2(true, 80, 50), 8 * 3.35 + 8 * 5 * 0.15075 + 3.5, 1e-4);
    // Incline counts only multiplied by speed, so standing still on 40 % leaves the resting 3.5.
    EXPECT_FLOAT_EQ(ramp::computeVO2(false, 0, 400), 3.5f);
}

// Gender 0 uses 48 - 0.37 * age; the other values tried, 1 and -1, use 60 - 0.55 * age; both are
// scaled by 1.11. At 40 the second gives 1.11 * 38 = 42.18. Text that holds no number counts as
// age 40, blanks around a number are ignored, and "40.5" gives the result of 40 rather than the
// 41.87 its fraction would bring.
TEST(RampArithmeticTest, PredictedMaximumByAgeAndGender)
{
    struct Case {
        const char* age;
        int gender;
        double vo2max;
    };
    const Case cases[] = {
        {"40", 1, 42.18},
        {"40", -1, 42.18},
        {"40", 0, 1.11 * (48 - 0.37 * 40)},
        {"abc", 1, 42.18},
        {"", 0, 1.11 * (48 - 0.37 * 40)},
        {"40.5", 1, 42.18},
        {" 60 ", 1, 1.11 * (60 - 0.55 * 60)},
        {"20", 0, 1.11 * (48 - 0.37 * 20)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ramp::predictVO2max(c.age, c.gender), c.vo2max, 1e-4) << c.age << " " << c.gender;
}

// Speed is raised first, and incline is used only once speed has reached its maximum. Jogging at
// 42.18 needs (42.18 - 3.5) / 3.35 = 11.54 km/h, cut to 115 tenths on the flat. At 60.0 the speed
// is held at 12.0, and the rest comes from incline: (60 - 3.5 - 40.2) / (12 * 0.15075) = 9.01 %,
// cut to 90.
TEST(RampArithmeticTest, FinalSpeedAndInclineAreSolvedInWholeTenthsWithinTheArrows)
{
    struct Case {
        bool jogging;
        int maxSpeed;
        float vo2;
        int speed;
        int incline;
    };
    const Case cases[] = {
        // A man of 40 walking: 6.0 km/h and 15.8 %.
        {false, ramp::kWalkingMaxSpeed, 42.18f, 60, 158},
        // Reached on the flat below the maximum: (10 - 3.5) / 1.675 = 3.88 km/h.
        {false, ramp::kWalkingMaxSpeed, 10.0f, 38, 0},
        {true, ramp::kJoggingMaxSpeed, 42.18f, 115, 0},
        {true, ramp::kJoggingMaxSpeed, 60.0f, 120, 90},
        // Beyond the arrow's 40.0 % the incline is held there; below rest both are 0.
        {false, ramp::kWalkingMaxSpeed, 200.0f, 60, 400},
        {false, ramp::kWalkingMaxSpeed, 2.0f, 0, 0},
    };
    for (const Case& c : cases) {
        const RampFinal final = ramp::solveFinalSpeed(c.jogging, c.maxSpeed, c.vo2);
        EXPECT_EQ(final.speed, c.speed) << c.vo2;
        EXPECT_EQ(final.incline, c.incline) << c.vo2;
    }
}

// Collects the numbers of the exercise stages whose given getter answers true. It takes the first
// stage for the rest and the last for the recovery and skips both without looking at their phase,
// so it suits only protocols built in that shape. With fewer than three stages the result is
// empty.
std::vector<int> exerciseStagesWhere(const TErgoProtocol& protocol, bool (TErgoProtocolStage::*flag)() const)
{
    std::vector<int> numbers;
    for (int i = 1; i + 1 < protocol.getStageCount(); ++i)
        if ((protocol.getStage(i).*flag)()) numbers.push_back(i);
    return numbers;
}

// Checks the two stages that frame a ramp: 60 s of rest standing still and 300 s of recovery. The
// expected recovery values are in tenths, as in RampSettings, and are divided by 10 for comparison
// with the stage. The ASSERT leaves only this helper, so a caller goes on after it fails.
void expectRestAndRecovery(const TErgoProtocol& protocol, float recoverySpeed, float recoveryIncline)
{
    ASSERT_GE(protocol.getStageCount(), 2);
    for (int index : {0, protocol.getStageCount() - 1}) {
        const TErgoProtocolStage& stage = protocol.getStage(index);
        EXPECT_TRUE(stage.getPrintStage() && stage.getStageVisible() && stage.getTakeBP()) << index;
        EXPECT_STREQ(stage.getComment(), "");
    }
    EXPECT_EQ(protocol.getStage(0).getPhase(), TErgoProtocolStage::REST);
    EXPECT_EQ(protocol.getStage(0).getDuration(), 60);
    EXPECT_EQ(protocol.getStage(0).getParameter("speed", "km/h"), 0);
    const TErgoProtocolStage& recovery = protocol.getStage(protocol.getStageCount() - 1);
    EXPECT_EQ(recovery.getPhase(), TErgoProtocolStage::RECOVERY);
    EXPECT_EQ(recovery.getDuration(), 300);
    EXPECT_NEAR(recovery.getParameter("speed", "km/h"), recoverySpeed / 10, 1e-4);
    EXPECT_NEAR(recovery.getParameter("incline", "%"), recoveryIncline / 10, 1e-4);
}

TEST(RampStagesTest, TenMinutesFromThreeToSixKilometresAnHourMakeThirtyStagesOfTwentySeconds)
{
    // The fields left alone give a ramp of 600 s from 3.0 to 6.0 km/h with an event every 3
    // minutes. Speeds and inclines are in tenths, so speedRec 15 is 1.5 km/h.
    RampSettings settings;
    settings.inclineEnd = 50;
    settings.speedRec = 15;
    settings.inclineRec = 10;
    ASSERT_EQ(checkRamp(settings), RampRefusal::none);
    TErgoProtocol protocol;
    // A stage already in the protocol must be gone after the build: the count expected below is 30
    // exercise stages, a rest and a recovery, with no room for this one.
    protocol.insertStage(0);
    buildRampStages(settings, protocol);

    ASSERT_EQ(protocol.getStageCount(), 32);
    expectRestAndRecovery(protocol, 15, 10);
    // The span of 30 tenths makes 30 steps of 600 / 30 = 20 s. The first stage runs at the initial
    // speed and the last at the final one, so the climb is shared among 29 increments: stage 2
    // runs at 3.0 + 3.0 / 29 = 3.103 km/h.
    for (int i = 1; i <= 30; ++i) {
        const TErgoProtocolStage& stage = protocol.getStage(i);
        EXPECT_EQ(stage.getPhase(), TErgoProtocolStage::EXERCISE);
        EXPECT_EQ(stage.getDuration(), 20);
        EXPECT_STREQ(stage.getComment(), "");
        EXPECT_NEAR(stage.getParameter("speed", "km/h"), 3.0 + (i - 1) * 3.0 / 29, 1e-4) << i;
        EXPECT_NEAR(stage.getParameter("incline", "%"), (i - 1) * 5.0 / 29, 1e-4) << i;
    }
    EXPECT_NEAR(protocol.getStage(30).getParameter("speed", "km/h"), 6.0, 1e-4);
    // Three minutes are 180 / 20 = 9 stages, so printed and visible stages start at 1 and repeat
    // every 9.
    EXPECT_EQ(exerciseStagesWhere(protocol, &TErgoProtocolStage::getPrintStage), (std::vector<int>{1, 10, 19, 28}));
    EXPECT_EQ(exerciseStagesWhere(protocol, &TErgoProtocolStage::getStageVisible), (std::vector<int>{1, 10, 19, 28}));
    // Pressure is asked for in the stage just before each later event, 9 before 10, and not in
    // stage 30, since no event follows it at 31.
    EXPECT_EQ(exerciseStagesWhere(protocol, &TErgoProtocolStage::getTakeBP), (std::vector<int>{9, 18, 27}));
}

// Seven tenths over 600 s would need steps of 85.7 s, which are rounded to 86. Only six whole
// steps fit into 600 s, so with rest and recovery there are 8 stages. The increment is still 0.7 /
// 6, and the sixth stage has taken five of them: 5 * 0.7 / 6 = 0.583 km/h above the start, not
// 0.7.
TEST(RampStagesTest, AStepThatDoesNotDivideTheDurationEndsOneStepShort)
{
    RampSettings settings;
    settings.speedEnd = 37;
    TErgoProtocol protocol;
    buildRampStages(settings, protocol);
    ASSERT_EQ(protocol.getStageCount(), 8);
    EXPECT_EQ(protocol.getStage(1).getDuration(), 86);
    EXPECT_NEAR(protocol.getStage(6).getParameter("speed", "km/h") - 3.0, 0.58, 0.005);
}

// The setting governs the exercise stages alone; the helper still expects rest and recovery to ask
// for a pressure.
TEST(RampStagesTest, WithoutBloodPressureNoExerciseStageAsksForIt)
{
    RampSettings settings;
    settings.takeBP = false;
    TErgoProtocol protocol;
    buildRampStages(settings, protocol);
    EXPECT_TRUE(exerciseStagesWhere(protocol, &TErgoProtocolStage::getTakeBP).empty());
    expectRestAndRecovery(protocol, 0, 0);
}

TEST(RampStagesTest, SpeedsAreStoredInKilometresAnHourWhateverTheWorkingUnits)
{
    RampSettings settings;
    TErgoProtocol protocol;
    buildRampStages(settings, protocol);
    const TErgoProtocolStage& last = protocol.getStage(protocol.getStageCount() - 2);
    EXPECT_NEAR(last.getParameter("speed", "km/h"), 6.0, 1e-4);
    // Asking with another unit converts the stored value: 6.0 km/h reads as 6.0 / 1.609344 = 3.728
    // mph.
    EXPECT_NEAR(last.getParameter("speed", "mph"), 6.0 / 1.609344, 1e-4);
}

// The final speed must lie at least two tenths above the initial one: 30 to 32 passes, 30 to 31
// does not. The speeds are judged before the duration, so the row where both are wrong answers
// finalSpeed.
TEST(RampStagesTest, RefusesAFinalSpeedTooCloseToTheInitialOneAndADurationUnderTwoSeconds)
{
    struct Case {
        int duration;
        float speedInit;
        float speedEnd;
        RampRefusal refusal;
    };
    const Case cases[] = {
        {600, 30, 30, RampRefusal::finalSpeed}, {600, 30, 31, RampRefusal::finalSpeed},
        {600, 30, 20, RampRefusal::finalSpeed}, {600, 30, 32, RampRefusal::none},
        {0, 30, 60, RampRefusal::duration},     {1, 30, 60, RampRefusal::duration},
        {2, 30, 60, RampRefusal::none},         {0, 30, 30, RampRefusal::finalSpeed},
    };
    for (const Case& c : cases) {
        RampSettings settings;
        settings.durationSeconds = c.duration;
        settings.speedInit = c.speedInit;
        settings.speedEnd = c.speedEnd;
        EXPECT_EQ(checkRamp(settings), c.refusal) << c.duration << " " << c.speedInit << " " << c.speedEnd;
    }
}

// In the first row 370 tenths in 2 s would give steps far below a second; held at 1 s, they leave
// two stages. In the second a period of 0 minutes becomes one stage, so every stage is an event.
// In the third 60 s are only a fifth of a 300 s step, and the period is again held at one stage.
TEST(RampStagesTest, StepsAndEventPeriodsOutsideTheArithmeticsLimitsAreHeldAtOne)
{
    struct Case {
        int duration;
        float speedInit;
        float speedEnd;
        int eventMinutes;
        int exerciseStages;
        double stepSeconds;
        std::vector<int> printed;
    };
    // Stage numbers start at 1 because stage 0 is the rest.
    std::vector<int> everyStage(30);
    for (int i = 0; i < 30; ++i)
        everyStage[i] = i + 1;
    const Case cases[] = {
        // Steeper than one step a second: 2 s from 3.0 to 40.0 km/h.
        {2, 30, 400, 3, 2, 1, {1}},
        // Events every 0 minutes.
        {600, 30, 60, 0, 30, 20, everyStage},
        // Events every minute, but steps of 300 s.
        {600, 30, 32, 1, 2, 300, {1, 2}},
    };
    for (const Case& c : cases) {
        RampSettings settings;
        settings.durationSeconds = c.duration;
        settings.speedInit = c.speedInit;
        settings.speedEnd = c.speedEnd;
        settings.eventMinutes = c.eventMinutes;
        ASSERT_EQ(checkRamp(settings), RampRefusal::none);
        TErgoProtocol protocol;
        buildRampStages(settings, protocol);
        ASSERT_EQ(protocol.getStageCount(), c.exerciseStages + 2) << c.duration << " " << c.speedEnd;
        EXPECT_EQ(protocol.getStage(1).getDuration(), c.stepSeconds);
        EXPECT_EQ(exerciseStagesWhere(protocol, &TErgoProtocolStage::getPrintStage), c.printed) << c.duration;
        // Even where the step was held, the last exercise stage must not run faster than the final
        // speed; 1e-3 allows for float rounding.
        EXPECT_LE(protocol.getStage(c.exerciseStages).getParameter("speed", "km/h"), c.speedEnd / 10 + 1e-3);
    }
}

// The span of 400 tenths in 3599 s gives steps of 8.998 s, rounded to 9. Of these 399 fit whole,
// and rest and recovery make 401 stages. Events come every 180 / 9 = 20 stages, at 1, 21 and so on
// up to 381, which is 20 of them.
TEST(RampStagesTest, TheLongestRampThePageAllowsHasStepsOfNineSeconds)
{
    RampSettings settings;
    settings.durationSeconds = 59 * 60 + 59;
    settings.speedInit = 0;
    settings.speedEnd = 400;
    TErgoProtocol protocol;
    buildRampStages(settings, protocol);
    ASSERT_EQ(protocol.getStageCount(), 401);
    EXPECT_EQ(protocol.getStage(1).getDuration(), 9);
    EXPECT_EQ(exerciseStagesWhere(protocol, &TErgoProtocolStage::getPrintStage).size(), 20u);
    // The increment is 40.0 / 399 and stage 399 has taken 398 of them, so the ramp ends at 39.9
    // km/h, one increment short.
    EXPECT_NEAR(protocol.getStage(399).getParameter("speed", "km/h"), 398 * 400.0 / 399 / 10, 1e-3);
}

}  // namespace

}  // namespace protocol_rules_test
