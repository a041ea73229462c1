/*
 * Sums the waves of the beats into electrode potentials, for a whole block or for one sample. The
 * waves are kept sorted by start so that a block visits just the stretch of the list that can
 * touch it, and the single-sample queries reuse the block path, so both give the same signal.
 */
#include "ecgsynth/HeartSignal.h"

#include <algorithm>

#include "ecgsynth/TorsoModel.h"

namespace ecgsynth {

HeartSignal::HeartSignal(std::vector<Wave> waves) : waves_(std::move(waves))
{
    // The stable order keeps waves with equal starts in the order given, and with it the order of
    // the floating-point additions.
    std::stable_sort(waves_.begin(), waves_.end(),
                     [](const Wave& a, const Wave& b) { return a.startSample < b.startSample; });
    for (const Wave& wave : waves_)
        longestWave_ = std::max(longestWave_, wave.endSample - wave.startSample);
}

void HeartSignal::addTo(std::int64_t firstSample, std::span<ElectrodeValues> block) const
{
    const auto endSample = firstSample + static_cast<std::int64_t>(block.size());
    // A wave starting earlier than this has ended before the block: with a longest wave of 100 and
    // a block from 1000, one starting at 899 ends by 999.
    auto wave = std::lower_bound(waves_.begin(), waves_.end(), firstSample - longestWave_,
                                 [](const Wave& w, std::int64_t sample) { return w.startSample < sample; });
    for (; wave != waves_.end() && wave->startSample < endSample; ++wave) {
        const std::int64_t from = std::max(firstSample, wave->startSample);
        // A wave includes its end sample, while the block's end is exclusive, hence the minus one.
        const std::int64_t to = std::min(endSample - 1, wave->endSample);
        for (std::int64_t n = from; n <= to; ++n) {
            const double weight = wave->weightAt(n);
            ElectrodeValues& target = block[static_cast<std::size_t>(n - firstSample)];
            for (int e = 0; e < kElectrodeCount; ++e) {
                target[static_cast<std::size_t>(e)] += weight * wave->amplitudeUv[static_cast<std::size_t>(e)];
            }
        }
    }
}

ElectrodeValues HeartSignal::electrodesAt(std::int64_t sample) const
{
    ElectrodeValues value{};
    addTo(sample, std::span<ElectrodeValues>(&value, 1));
    return value;
}

LeadValues HeartSignal::leadsUvAt(std::int64_t sample) const
{
    return LeadDerivation::deriveUv(TorsoModel::channels(electrodesAt(sample)));
}

}  // namespace ecgsynth
