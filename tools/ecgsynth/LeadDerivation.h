#pragma once
// How the 13 leads come out of the unit's 10 channels: the acquisition
// source's own derivation (ErgoSource::deriveLeads), and the same
// combination without quantisation for the truth.

#include <array>
#include <cstdint>

#include "devices/ErgoSource.h"
#include "ecgsynth/FrameCodec.h"
#include "ecgsynth/Lead.h"

namespace ecgsynth {

// Channel values in physical units (microvolts), tag order.
using ChannelValues = std::array<double, kUnitChannelCount>;

using LeadSamples = ErgoSource::DerivedSample;
static_assert(kLeadCount == ErgoSource::kLeadCount);

class LeadDerivation {
public:
    // The leads in counts, exactly as the receiving side computes them.
    static LeadSamples derive(const ChannelCodes& codes);
    // The same combination without quantisation, for the truth of the leads.
    static LeadValues deriveUv(const ChannelValues& channelsUv);
};

}  // namespace ecgsynth
