#pragma once
// What is known of every generated beat, from its noise-free waveform.

#include <array>
#include <cstdint>

#include "ecgsynth/BeatType.h"
#include "ecgsynth/Lead.h"

namespace ecgsynth {

struct LeadTruth {
    std::int64_t qrsOnsetSample = 0;  // last sample before the lead's QRS departs from the PR level
    std::int64_t jPointSample = 0;    // first sample where the lead's QRS has ended (the ST level)
    double isoUv = 0;                 // the lead at the PR point, 20 ms before its QRS onset
    double st60Uv = 0;                // the lead at J + 60 ms minus isoUv
    double st80Uv = 0;                // the lead at J + 80 ms minus isoUv
};

struct BeatTruth {
    std::int64_t sample = 0;  // fiducial point: peak of the main QRS wave
    BeatType type = BeatType::Normal;
    double rrMs = 0;  // from the previous beat's fiducial point; 0 for the first beat
    double bpm = 0;   // the rate course at the beat
    std::array<LeadTruth, kLeadCount> leads{};
};

}  // namespace ecgsynth
