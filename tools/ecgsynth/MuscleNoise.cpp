/*
 * Filters a separate stream of Gaussian samples for each electrode and scales the result to an RMS
 * that follows the heart rate. The constructor works out the filter steps and the gain of the
 * cascade, and addTo divides by that gain so the options' RMS values hold after filtering.
 */
#include "ecgsynth/MuscleNoise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ecgsynth {

namespace {

constexpr double kHighPassHz = 20;
constexpr double kLowPassHz = 150;
constexpr std::uint64_t kMuscleStream = 3;

}  // namespace

// The course is kept by reference and must outlive this object.
MuscleNoise::MuscleNoise(const MuscleOptions& options, const RateCourse& course, int sampleRateHz, std::uint64_t seed)
    : options_(options), course_(course), sampleRateHz_(sampleRateHz), random_(seed, kMuscleStream)
{
    const double dt = 1.0 / sampleRateHz;
    const double highRc = 1 / (2 * std::numbers::pi * kHighPassHz);
    // The corner stays below half the sample rate: 150 Hz at 500 Hz sampling, but 100 Hz at 250.
    const double lowRc = 1 / (2 * std::numbers::pi * std::min(kLowPassHz, 0.4 * sampleRateHz));
    highPassKeep_ = highRc / (highRc + dt);
    lowPassStep_ = dt / (lowRc + dt);
    // The cascade's impulse response has died out well within a second.
    double high = 0;
    double low = 0;
    double energy = 0;
    // Feeds a single unit pulse through the same two filters as addTo. For white noise of unit
    // variance, the root of the summed squares is the output's RMS, so a change to either filter
    // must be made in both places.
    for (int n = 0; n < sampleRateHz; ++n) {
        high = highPassKeep_ * (high + (n == 0 ? 1.0 : 0.0) - (n == 1 ? 1.0 : 0.0));
        low += lowPassStep_ * (high - low);
        energy += low * low;
    }
    unitGain_ = std::sqrt(energy);
}

double MuscleNoise::rmsUvAt(std::int64_t sample) const
{
    const double rise = course_.peakBpm() - course_.restBpm();
    const double bpm = course_.bpmAt(static_cast<double>(sample) / sampleRateHz_);
    // From 60 at rest to a peak of 160, a rate of 110 gives a share of 0.5. A course that never
    // rises above its first rate gets the resting noise alone.
    const double share = rise > 0 ? std::clamp((bpm - course_.restBpm()) / rise, 0.0, 1.0) : 0.0;
    return options_.restRmsUv + options_.exerciseRmsUv * share;
}

void MuscleNoise::addTo(std::int64_t firstSample, std::span<ElectrodeValues> block)
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        // firstSample sets only the level; the filters simply continue from the previous call.
        const double scale = rmsUvAt(firstSample + static_cast<std::int64_t>(i)) / unitGain_;
        for (std::size_t e = 0; e < block[i].size(); ++e) {
            const double input = random_.gaussian();
            highPassed_[e] = highPassKeep_ * (highPassed_[e] + input - lastInput_[e]);
            lastInput_[e] = input;
            lowPassed_[e] += lowPassStep_ * (highPassed_[e] - lowPassed_[e]);
            block[i][e] += scale * lowPassed_[e];
        }
    }
}

}  // namespace ecgsynth
