#pragma once
// When each beat starts and what kind it is: sinus beats follow the rate
// course, premature beats are drawn after them, pauses hold the sinus node
// back and paced spans turn the sinus beats into paced ones.

#include <cstdint>
#include <vector>

#include "ecgsynth/BeatType.h"
#include "ecgsynth/SynthOptions.h"

namespace ecgsynth {

struct ScheduledBeat {
    std::int64_t onsetSample = 0;  // QRS onset
    BeatType type = BeatType::Normal;
    double cycleSec = 1;  // the sinus cycle length at the beat (60 / course rate)
};

class BeatScheduler {
public:
    // The first beat starts 0.35 s in; no beat starts in the last 0.6 s, so
    // every beat's QRS and ST lie inside the recording.
    static std::vector<ScheduledBeat> schedule(const SynthOptions& options);
};

}  // namespace ecgsynth
