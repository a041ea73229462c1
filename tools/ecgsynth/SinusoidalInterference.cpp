/*
 * Adds a sine to a block of electrode values in place, taking the angle from the absolute sample
 * number and not from a running phase, so that consecutive blocks of whatever size join without a
 * step.
 */
#include "ecgsynth/SinusoidalInterference.h"

#include <cmath>
#include <numbers>

namespace ecgsynth {

SinusoidalInterference::SinusoidalInterference(double frequencyHz, int sampleRateHz, const ElectrodeValues& amplitudeUv,
                                               const ElectrodeValues& phaseRad)
    : radiansPerSample_(2 * std::numbers::pi * frequencyHz / sampleRateHz),
      amplitudeUv_(amplitudeUv),
      phaseRad_(phaseRad)
{
}

void SinusoidalInterference::addTo(std::int64_t firstSample, std::span<ElectrodeValues> block) const
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        const double angle = radiansPerSample_ * static_cast<double>(firstSample + static_cast<std::int64_t>(i));
        for (std::size_t e = 0; e < block[i].size(); ++e)
            block[i][e] += amplitudeUv_[e] * std::sin(angle + phaseRad_[e]);
    }
}

}  // namespace ecgsynth
