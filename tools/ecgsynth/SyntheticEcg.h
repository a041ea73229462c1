#pragma once
// One synthetic recording in both of its forms, with its truth.

#include <cstdint>
#include <string>
#include <vector>

#include "ecgsynth/BeatTruth.h"
#include "ecgsynth/FrameCodec.h"
#include "ecgsynth/Lead.h"

namespace ecgsynth {

struct SyntheticEcg {
    int sampleRateHz = kUnitSampleRateHz;
    std::int64_t sampleCount = 0;
    // The 13 leads in the unit's counts (kCountUv each), interleaved in lead
    // order: exactly what the receiving side derives from the frames.
    std::vector<std::int16_t> leads;
    // The unit's byte stream: one 22-byte frame per sample.
    std::vector<std::uint8_t> frames;
    std::vector<BeatTruth> beats;
    // Samples whose frame carries the pacemaker flag.
    std::vector<std::int64_t> pacemakerSamples;

    std::int16_t lead(std::int64_t sample, Lead lead) const
    {
        return leads[static_cast<std::size_t>(sample * kLeadCount + leadIndex(lead))];
    }

    // The recording as the unit sends it: the reply to its identify command, then the frames.
    std::string unitStream(std::uint8_t identifyReply) const
    {
        std::string bytes(1, static_cast<char>(identifyReply));
        bytes.append(frames.begin(), frames.end());
        return bytes;
    }
};

}  // namespace ecgsynth
