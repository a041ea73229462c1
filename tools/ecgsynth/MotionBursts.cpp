/*
 * Draws the sines of each burst once, at construction, and later adds them to whichever blocks the
 * burst overlaps. Since the stored bursts do not change after that, blocks may be rendered in any
 * order.
 */
#include "ecgsynth/MotionBursts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ecgsynth/Random.h"

namespace ecgsynth {

namespace {
constexpr std::uint64_t kMotionStream = 4;
constexpr int kComponents = 3;
}  // namespace

MotionBursts::MotionBursts(const std::vector<MotionBurst>& bursts, int sampleRateHz, std::uint64_t seed)
{
    Random random(seed, kMotionStream);
    for (const MotionBurst& b : bursts) {
        Burst burst{static_cast<std::size_t>(electrodeIndex(b.electrode)),
                    std::llround(b.span.startSec * sampleRateHz),
                    std::llround(b.span.durationSec * sampleRateHz),
                    {}};
        double weightSum = 0;
        for (int c = 0; c < kComponents; ++c) {
            // Each burst takes nine draws in list order, so appending a burst leaves the earlier
            // ones as they were.
            const double hz = random.uniform(0.5, 6.0);
            const double phase = random.uniform(0, 2 * std::numbers::pi);
            const double weight = random.uniform(0.5, 1.0);
            // The amplitude field holds the bare weight until the sum is known.
            burst.components.push_back({2 * std::numbers::pi * hz / sampleRateHz, phase, weight});
            weightSum += weight;
        }
        // Scales the amplitudes to add up to the requested one, which the sum of the sines
        // therefore cannot exceed: weights 0.5, 0.75 and 0.75 at 400 uV become 100, 150 and 150.
        for (Component& c : burst.components)
            c.amplitudeUv *= b.amplitudeUv / weightSum;
        bursts_.push_back(std::move(burst));
    }
}

void MotionBursts::addTo(std::int64_t firstSample, std::span<ElectrodeValues> block) const
{
    const auto endSample = firstSample + static_cast<std::int64_t>(block.size());
    for (const Burst& burst : bursts_) {
        // A single-sample burst would make the window divide by zero.
        if (burst.sampleCount < 2) continue;
        const std::int64_t from = std::max(firstSample, burst.startSample);
        const std::int64_t to = std::min(endSample, burst.startSample + burst.sampleCount);
        for (std::int64_t n = from; n < to; ++n) {
            // Counted from the burst's start, not the block's, so the waveform continues smoothly
            // across block borders.
            const double k = static_cast<double>(n - burst.startSample);
            // Zero at both ends, so the burst starts and stops without a step; with 101 samples it
            // reaches 1 at k = 50.
            const double window =
                0.5 * (1 - std::cos(2 * std::numbers::pi * k / static_cast<double>(burst.sampleCount - 1)));
            double value = 0;
            for (const Component& c : burst.components)
                value += c.amplitudeUv * std::sin(c.radiansPerSample * k + c.phaseRad);
            block[static_cast<std::size_t>(n - firstSample)][burst.electrode] += window * value;
        }
    }
}

}  // namespace ecgsynth
