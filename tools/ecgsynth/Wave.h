#pragma once
// One wave of a beat with compact support, so where it begins and ends is
// exact: nothing before startSample, a raised-cosine rise to 1 at riseEnd,
// flat to fallStart, a raised-cosine fall to nothing at endSample, nothing
// after. The shape has no slope at its four corners. Boundaries are whole
// samples, so the weight is exactly 0 at startSample and endSample.

#include <cstdint>

#include "ecgsynth/Electrode.h"

namespace ecgsynth {

struct Wave {
    std::int64_t startSample = 0;
    std::int64_t riseEndSample = 0;
    std::int64_t fallStartSample = 0;
    std::int64_t endSample = 0;
    ElectrodeValues amplitudeUv{};  // at weight 1
    bool partOfQrs = false;

    // A single hump peaking at peakSample.
    static Wave hump(std::int64_t start, std::int64_t peak, std::int64_t end, const ElectrodeValues& amplitudeUv,
                     bool partOfQrs);

    // 0..1 at the sample.
    double weightAt(std::int64_t sample) const;
};

}  // namespace ecgsynth
