/*
 * Builds a beat's wave and weighs it at a sample; a hump is a wave whose rise ends where its fall
 * starts.
 */
#include "ecgsynth/Wave.h"

#include <cmath>
#include <numbers>

namespace ecgsynth {

Wave Wave::hump(std::int64_t start, std::int64_t peak, std::int64_t end, const ElectrodeValues& amplitudeUv,
                bool partOfQrs)
{
    return {start, peak, peak, end, amplitudeUv, partOfQrs};
}

double Wave::weightAt(std::int64_t sample) const
{
    if (sample < startSample || sample > endSample) return 0;
    // A rise of no length never enters this branch, so the divisor is at least 1; halfway up the
    // weight is 0.5.
    if (sample < riseEndSample) {
        const double x = static_cast<double>(sample - startSample) / static_cast<double>(riseEndSample - startSample);
        return 0.5 * (1 - std::cos(std::numbers::pi * x));
    }
    if (sample <= fallStartSample) return 1;
    const double x = static_cast<double>(sample - fallStartSample) / static_cast<double>(endSample - fallStartSample);
    return 0.5 * (1 + std::cos(std::numbers::pi * x));
}

}  // namespace ecgsynth
