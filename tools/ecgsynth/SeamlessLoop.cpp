/*
 * Shortens a recording so that playing it again from the start continues the rhythm. It looks
 * backwards for the latest suitable beat, and throws before changing anything if there is none.
 */
#include "ecgsynth/SeamlessLoop.h"

#include <algorithm>
#include <cmath>

#include "platform/Exception.h"

namespace ecgsynth {

void cutForSeamlessLoop(SyntheticEcg& ecg, const RateCourse& course)
{
    const auto& beats = ecg.beats;
    if (beats.size() < 2 || beats.front().type != BeatType::Normal)
        throw Exception("SeamlessLoop: no sinus beat to cut after");
    // The cycle length is taken from the rate at the end of the course.
    const std::int64_t cycle = std::llround(ecg.sampleRateHz * 60.0 / course.bpmAt(course.durationSec()));
    std::int64_t cut = 0;
    for (std::size_t i = beats.size() - 1; i-- > 0 && cut == 0;) {
        // Leaves one cycle between this beat and the first beat of the next pass: with beats at
        // 9800 and 200 and a cycle of 500, the cut is 10100, giving 300 samples before the seam
        // and 200 after it.
        const std::int64_t candidate = beats[i].sample + cycle - beats.front().sample;
        if (beats[i].type == BeatType::Normal && beats[i + 1].type == BeatType::Normal && candidate <= ecg.sampleCount)
            cut = candidate;
    }
    if (cut == 0) throw Exception("SeamlessLoop: no sinus beat to cut after");

    // Samples, frames, beats and pulses must be cut together to stay aligned.
    ecg.sampleCount = cut;
    ecg.leads.resize(static_cast<std::size_t>(cut) * kLeadCount);
    ecg.frames.resize(static_cast<std::size_t>(cut) * kFrameBytes);
    std::erase_if(ecg.beats, [cut](const BeatTruth& beat) { return beat.sample >= cut; });
    std::erase_if(ecg.pacemakerSamples, [cut](std::int64_t sample) { return sample >= cut; });
}

}  // namespace ecgsynth
