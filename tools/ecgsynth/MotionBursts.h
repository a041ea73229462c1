#pragma once
// Electrode-motion bursts: on one electrode, three slow sines (0.5..6 Hz,
// seeded) under a Hann window over the burst, peaking near amplitudeUv.

#include <cstdint>
#include <span>
#include <vector>

#include "ecgsynth/SynthOptions.h"

namespace ecgsynth {

class MotionBursts {
public:
    MotionBursts(const std::vector<MotionBurst>& bursts, int sampleRateHz, std::uint64_t seed);

    void addTo(std::int64_t firstSample, std::span<ElectrodeValues> block) const;

private:
    struct Component {
        double radiansPerSample;
        double phaseRad;
        double amplitudeUv;
    };
    struct Burst {
        std::size_t electrode;
        std::int64_t startSample;
        std::int64_t sampleCount;
        std::vector<Component> components;
    };

    std::vector<Burst> bursts_;
};

}  // namespace ecgsynth
