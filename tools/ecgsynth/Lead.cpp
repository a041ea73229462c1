/*
 * Translates leads to names and back through one table, and tells which leads count as
 * independent.
 */
#include "ecgsynth/Lead.h"

namespace ecgsynth {

namespace {
// The order must match the Lead enumerators, because positions are cast to leads.
constexpr std::array<std::string_view, kLeadCount> kNames = {"I",  "II", "III", "aVR", "aVL", "aVF", "V1",
                                                             "V2", "V3", "V4",  "V5",  "V6",  "CM5"};
}

std::string_view leadName(Lead lead)
{
    return kNames[static_cast<std::size_t>(leadIndex(lead))];
}

std::optional<Lead> leadFromName(std::string_view name)
{
    for (int i = 0; i < kLeadCount; ++i) {
        if (kNames[static_cast<std::size_t>(i)] == name) return static_cast<Lead>(i);
    }
    return std::nullopt;
}

// III counts as dependent even though LeadDerivation reads it straight from a channel.
bool isIndependentLead(Lead lead)
{
    return lead != Lead::III && lead != Lead::aVR && lead != Lead::aVL && lead != Lead::aVF;
}

}  // namespace ecgsynth
