#pragma once
// How the 13 leads come out of the unit's 10 channels. With c_k the code of
// channel tag k minus 2048:
//   I = c3, II = c2, III = c1,
//   aVR = clamp(-(c2 + c3) / 2), aVL = clamp((c3 - c1) / 2), aVF = clamp((c2 + c1) / 2),
//   V1 = c4, V2 = c5, V3 = c8, V4 = c7, V5 = c10, V6 = c9, CM5 = -c6,
// where "/ 2" truncates toward zero and clamp() keeps -2048..2047. CM5 is not
// clamped: a tag-6 code of 0 gives 2048.

#include <array>
#include <cstdint>

#include "ecgsynth/FrameCodec.h"
#include "ecgsynth/Lead.h"

namespace ecgsynth {

// Channel values in physical units (microvolts), tag order.
using ChannelValues = std::array<double, kUnitChannelCount>;

using LeadSamples = std::array<std::int16_t, kLeadCount>;

class LeadDerivation {
public:
    // The leads in counts, exactly as the receiving side computes them.
    static LeadSamples derive(const ChannelCodes& codes);
    // The same combination without quantisation, for the truth of the leads.
    static LeadValues deriveUv(const ChannelValues& channelsUv);
};

}  // namespace ecgsynth
