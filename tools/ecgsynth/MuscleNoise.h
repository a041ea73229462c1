#pragma once
// Muscle noise: Gaussian noise band-limited to 20..150 Hz (one-pole high- and
// low-pass), independent on every electrode, its RMS growing with the rate.
// Blocks must be asked for in order, one after the other.

#include <cstdint>
#include <span>

#include "ecgsynth/Electrode.h"
#include "ecgsynth/Random.h"
#include "ecgsynth/RateCourse.h"
#include "ecgsynth/SynthOptions.h"

namespace ecgsynth {

class MuscleNoise {
public:
    MuscleNoise(const MuscleOptions& options, const RateCourse& course, int sampleRateHz, std::uint64_t seed);

    void addTo(std::int64_t firstSample, std::span<ElectrodeValues> block);

private:
    double rmsUvAt(std::int64_t sample) const;

    MuscleOptions options_;
    const RateCourse& course_;
    int sampleRateHz_;
    Random random_;
    double highPassKeep_;  // share of the previous output kept by the high-pass
    double lowPassStep_;   // share of the gap closed per sample by the low-pass
    double unitGain_;      // RMS of the filtered unit noise
    ElectrodeValues lastInput_{};
    ElectrodeValues highPassed_{};
    ElectrodeValues lowPassed_{};
};

}  // namespace ecgsynth
