/*
 * Forms the leads either from codes, through the acquisition source, or from unrounded microvolts.
 */
#include "ecgsynth/LeadDerivation.h"

namespace ecgsynth {

LeadSamples LeadDerivation::derive(const ChannelCodes& codes)
{
    return ErgoSource::deriveLeads(codes);
}

LeadValues LeadDerivation::deriveUv(const ChannelValues& ch)
{
    // ch[k - 1] is tag k.
    LeadValues leads{};
    // The channels are not in lead order: V3 is tag 8, V4 tag 7, V5 tag 10 and V6 tag 9, and CM5
    // is tag 6 with its sign reversed.
    auto set = [&leads](Lead lead, double value) { leads[static_cast<std::size_t>(leadIndex(lead))] = value; };
    set(Lead::I, ch[2]);
    set(Lead::II, ch[1]);
    set(Lead::III, ch[0]);
    set(Lead::aVR, -(ch[1] + ch[2]) / 2);
    set(Lead::aVL, (ch[2] - ch[0]) / 2);
    set(Lead::aVF, (ch[1] + ch[0]) / 2);
    set(Lead::V1, ch[3]);
    set(Lead::V2, ch[4]);
    set(Lead::V3, ch[7]);
    set(Lead::V4, ch[6]);
    set(Lead::V5, ch[9]);
    set(Lead::V6, ch[8]);
    set(Lead::CM5, -ch[5]);
    return leads;
}

}  // namespace ecgsynth
