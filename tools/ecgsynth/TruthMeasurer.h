#pragma once
// Reads a beat's truth off the noise-free heart signal. A lead's QRS is the
// span of the QRS waves that show in it (1 uV or more at their peak); the
// PR point lies 20 ms before its onset, the ST points 60 and 80 ms after its end.

#include "ecgsynth/BeatShaper.h"
#include "ecgsynth/BeatTruth.h"
#include "ecgsynth/HeartSignal.h"

namespace ecgsynth {

class TruthMeasurer {
public:
    TruthMeasurer(const HeartSignal& heart, int sampleRateHz);

    // Every field but rrMs, which depends on the beat before.
    BeatTruth measure(const ScheduledBeat& beat, const ShapedBeat& shaped) const;

private:
    const HeartSignal& heart_;
    std::int64_t isoOffset_;
    std::int64_t st60Offset_;
    std::int64_t st80Offset_;
};

}  // namespace ecgsynth
