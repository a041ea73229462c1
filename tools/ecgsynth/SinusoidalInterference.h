#pragma once
// A sine of one frequency on every electrode, each with its own amplitude and
// phase: respiration's baseline wander and mains hum.

#include <cstdint>
#include <span>

#include "ecgsynth/Electrode.h"

namespace ecgsynth {

class SinusoidalInterference {
public:
    SinusoidalInterference(double frequencyHz, int sampleRateHz, const ElectrodeValues& amplitudeUv,
                           const ElectrodeValues& phaseRad);

    void addTo(std::int64_t firstSample, std::span<ElectrodeValues> block) const;

private:
    double radiansPerSample_;
    ElectrodeValues amplitudeUv_;
    ElectrodeValues phaseRad_;
};

}  // namespace ecgsynth
