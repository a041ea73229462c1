#pragma once
// The ramp protocol's arithmetic: oxygen uptake of walking and jogging on a
// treadmill (the American College of Sports Medicine's equations, 1 km/h taken
// as 16.75 m/min), the patient's predicted maximal uptake, the final speed and
// incline that demand a given uptake, and the stages a ramp is made of. Speeds
// and inclines are in tenths of km/h and of a percent, as the page's arrows
// hold them; single precision, so the page shows the same truncations wherever
// it runs.

#include <string_view>

class TErgoProtocol;

struct VO2Coefficients {
    float c1;  // per km/h
    float c2;  // per km/h and percent of incline
};

// Whole tenths, within the final arrows' range.
struct RampFinal {
    int speed;
    int incline;
};

namespace ramp {

constexpr int kWalkingMaxSpeed = 60;
constexpr int kJoggingMaxSpeed = 120;
constexpr int kArrowMax = 400;

VO2Coefficients getVO2Coefficients(bool jogging);
// ml/kg/min.
float computeVO2(bool jogging, int speedTenths, int inclineTenths);
// genderIndex: 0 a woman; a man or no gender chosen otherwise. An age text that is not a whole number counts as 40.
float predictVO2max(std::string_view ageText, int genderIndex);
// The speed that demands vo2 on the flat; above maxSpeedTenths, that speed and the incline that makes up the rest.
RampFinal solveFinalSpeed(bool jogging, int maxSpeedTenths, float vo2);

}  // namespace ramp

// What the ramp page describes.
struct RampSettings {
    int durationSeconds = 600;
    // Tenths.
    float speedInit = 30;
    float speedEnd = 60;
    float inclineInit = 0;
    float inclineEnd = 0;
    float speedRec = 0;
    float inclineRec = 0;
    int eventMinutes = 3;
    bool takeBP = true;
    int bpMinutes = 3;
};

enum class RampRefusal {
    none,
    finalSpeed,  // less than 0.2 km/h above the initial speed
    duration,    // under 2 s
};

// Why the settings cannot make a ramp; none when they can.
RampRefusal checkRamp(const RampSettings& settings);

// Replaces the protocol's stages by a rest stage of 60 s, the ramp's exercise stages and a recovery stage of
// 300 s; speeds in "km/h", inclines in "%". The settings must pass checkRamp.
void buildRampStages(const RampSettings& settings, TErgoProtocol& protocol);
