#include "ecgsynth/LeadDerivation.h"

#include <algorithm>

namespace ecgsynth {

namespace {

std::int16_t clamp12(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, -2048, 2047));
}

}  // namespace

LeadSamples LeadDerivation::derive(const ChannelCodes& codes)
{
    std::array<int, kUnitChannelCount + 1> c{};  // c[k] for tag k
    for (int k = 1; k <= kUnitChannelCount; ++k)
        c[static_cast<std::size_t>(k)] = codes[static_cast<std::size_t>(k - 1)] - kZeroCode;
    LeadSamples leads{};
    auto set = [&leads](Lead lead, int value) {
        leads[static_cast<std::size_t>(leadIndex(lead))] = static_cast<std::int16_t>(value);
    };
    set(Lead::I, c[3]);
    set(Lead::II, c[2]);
    set(Lead::III, c[1]);
    set(Lead::aVR, clamp12(-(c[2] + c[3]) / 2));
    set(Lead::aVL, clamp12((c[3] - c[1]) / 2));
    set(Lead::aVF, clamp12((c[2] + c[1]) / 2));
    set(Lead::V1, c[4]);
    set(Lead::V2, c[5]);
    set(Lead::V3, c[8]);
    set(Lead::V4, c[7]);
    set(Lead::V5, c[10]);
    set(Lead::V6, c[9]);
    set(Lead::CM5, -c[6]);
    return leads;
}

LeadValues LeadDerivation::deriveUv(const ChannelValues& ch)
{
    // ch[k - 1] is tag k.
    LeadValues leads{};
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
