/*
 * Turns the starting caliper times into sample offsets once, at construction, then measures a
 * segment at the offsets as they stand at each read.
 */
#include "session/StCalipers.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kIsoSec = -0.05;
constexpr double kJSec = 0.04;
constexpr double kStSec = 0.12;

int nearestSample(double seconds, int rateHz)
{
    // lround takes halves away from zero: at 250 Hz, -0.05 s is -12.5 samples and becomes -13.
    return static_cast<int>(std::lround(seconds * rateHz));
}

}  // namespace

StCalipers::StCalipers(int rateHz)
    : rateHz_(rateHz),
      iso_(nearestSample(kIsoSec, rateHz)),
      j_(nearestSample(kJSec, rateHz)),
      st_(nearestSample(kStSec, rateHz))
{
}

int StCalipers::getSTDelay() const
{
    return static_cast<int>((std::int64_t{st_} - j_) * 1000 / rateHz_);
}

StCalipers::Reading StCalipers::read(const VectorPropio& segment, int fiducialIndex, double gain) const
{
    // The sum is taken in 64 bits so that an extreme offset cannot wrap round onto the segment;
    // at() repeats it in int and must only follow this check.
    const auto onSegment = [&](int offset) {
        const std::int64_t index = std::int64_t{fiducialIndex} + offset;
        return index >= 0 && index < segment.getCount();
    };
    const auto at = [&](int offset) { return *segment.at(fiducialIndex + offset); };
    Reading reading;
    if (onSegment(iso_) && onSegment(st_)) reading.level = (at(st_) - at(iso_)) * gain;
    // J before ST also keeps the divisor above zero.
    if (j_ < st_ && onSegment(j_) && onSegment(st_))
        reading.slope = (at(st_) - at(j_)) * gain / (static_cast<double>(st_ - j_) / rateHz_);
    return reading;
}
