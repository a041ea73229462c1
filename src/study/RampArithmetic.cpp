/*
 * Computes treadmill oxygen uptake in both directions and turns ramp settings into protocol
 * stages. computeVO2 goes from speed and incline to uptake, and solveFinalSpeed inverts the same
 * equation with the same coefficients, so a change to one must be made in the other. checkRamp has
 * to accept the settings before buildRampStages runs, since its limits keep the divisors there
 * above zero. Values stay in tenths throughout and become km/h and percent only in setTargets.
 */
#include "study/RampArithmetic.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "study/ErgoProtocol.h"

namespace {

constexpr float kRestingVO2 = 3.5f;

// Trims spaces, then requires the number to use up the whole text: " 52 " gives 52, while "45a",
// "4.5", a blank text and a number too large for int give 40.
int wholeAge(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 40;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int age = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), age);
    return error == std::errc() && end == text.data() + text.size() ? age : 40;
}

// Rounds down, then limits to 0..kArrowMax: 74.07 becomes 74 and a negative result becomes 0.
int withinArrow(float tenths)
{
    return static_cast<int>(std::clamp(std::floor(tenths), 0.0f, static_cast<float>(ramp::kArrowMax)));
}

void setFlags(TErgoProtocolStage& stage, bool print, bool takeBP)
{
    stage.setPrintStage(print);
    stage.setStageVisible(print);
    stage.setTakeBP(takeBP);
    stage.setComment("");
}

void setTargets(TErgoProtocolStage& stage, float speedTenths, float inclineTenths)
{
    stage.setParameter("speed", speedTenths / 10, "km/h");
    stage.setParameter("incline", inclineTenths / 10, "%");
}

}  // namespace

namespace ramp {

// The equations' factors per m/min, converted at 16.75 m/min per km/h. Walking: 0.1 * 16.75 =
// 1.675 and 1.8 * 16.75 / 100 = 0.3015. Jogging: 0.2 * 16.75 = 3.35 and 0.9 * 16.75 / 100 =
// 0.15075.
VO2Coefficients getVO2Coefficients(bool jogging)
{
    return jogging ? VO2Coefficients{3.35f, 0.15075f} : VO2Coefficients{1.675f, 0.3015f};
}

// Walking at 50 tenths and 100 tenths of incline: 5 * 1.675 + 5 * 10 * 0.3015 + 3.5 = 26.95.
float computeVO2(bool jogging, int speedTenths, int inclineTenths)
{
    const VO2Coefficients c = getVO2Coefficients(jogging);
    const float v = speedTenths / 10.0f;
    const float g = inclineTenths / 10.0f;
    return v * c.c1 + v * g * c.c2 + kRestingVO2;
}

float predictVO2max(std::string_view ageText, int genderIndex)
{
    const float age = static_cast<float>(wholeAge(ageText));
    return genderIndex == 0 ? 1.11f * (48 - 0.37f * age) : 1.11f * (60 - 0.55f * age);
}

RampFinal solveFinalSpeed(bool jogging, int maxSpeedTenths, float vo2)
{
    const VO2Coefficients c = getVO2Coefficients(jogging);
    const float flat = (vo2 - kRestingVO2) / c.c1 * 10;
    if (maxSpeedTenths >= flat) return {withinArrow(flat), 0};
    const float vmax = maxSpeedTenths / 10.0f;
    // Solves the uptake equation for the incline at the highest speed. Walking with a maximum of
    // 60 and an uptake of 26.95, flat would be 140, so the incline is (23.45 - 10.05) / (0.3015 *
    // 6) * 10, about 74.07, and the result is {60, 74}.
    const float incline = (vo2 - kRestingVO2 - c.c1 * vmax) / (c.c2 * vmax) * 10;
    return {withinArrow(static_cast<float>(maxSpeedTenths)), withinArrow(incline)};
}

}  // namespace ramp

RampRefusal checkRamp(const RampSettings& settings)
{
    if (settings.speedEnd - settings.speedInit < 2) return RampRefusal::finalSpeed;
    if (settings.durationSeconds < 2) return RampRefusal::duration;
    return RampRefusal::none;
}

void buildRampStages(const RampSettings& settings, TErgoProtocol& protocol)
{
    const int total = settings.durationSeconds;
    const float range = settings.speedEnd - settings.speedInit;
    // A very steep ramp gets one stage per second.
    const int step = std::max(1, static_cast<int>(std::floor(total / range + 0.5f)));
    const int steps = static_cast<int>(std::ceil(static_cast<float>(total) / step));
    // Divided by one less than the steps because the first stage already runs at the initial
    // speed: by default 30 / 29 per stage, so the thirtieth stage reaches 60. checkRamp's two
    // limits guarantee at least two steps.
    const float speedStep = range / (steps - 1);
    const float inclineStep = (settings.inclineEnd - settings.inclineInit) / (steps - 1);
    // An event period of 0, or shorter than one step, marks every stage.
    const int eventEvery = std::max(1, settings.eventMinutes * 60 / step);
    // 0 means no pressure reading in the exercise stages, and the loop tests for it before using
    // it as a divisor.
    const int bpEvery = settings.takeBP ? settings.bpMinutes * 60 / step : 0;

    protocol.clearStages();
    TErgoProtocolStage& rest = protocol.insertStage(0);
    rest.setPhase(TErgoProtocolStage::REST);
    rest.setDuration(60);
    setFlags(rest, true, true);
    setTargets(rest, 0, 0);

    float speed = settings.speedInit;
    float incline = settings.inclineInit;
    for (int i = 0; i < total / step; ++i) {
        TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
        stage.setPhase(TErgoProtocolStage::EXERCISE);
        stage.setDuration(step);
        // With 20 s stages and periods of 3 minutes both counts are 9: stages 0, 9, 18 and 27 are
        // printed, while pressure is taken in 8, 17 and 26, the stages that end on the third,
        // sixth and ninth minute.
        setFlags(stage, i % eventEvery == 0, bpEvery != 0 && (i + 1) % bpEvery == 0);
        setTargets(stage, speed, incline);
        speed += speedStep;
        incline += inclineStep;
    }

    TErgoProtocolStage& recovery = protocol.insertStage(protocol.getStageCount());
    recovery.setPhase(TErgoProtocolStage::RECOVERY);
    recovery.setDuration(300);
    setFlags(recovery, true, true);
    setTargets(recovery, settings.speedRec, settings.inclineRec);
}
