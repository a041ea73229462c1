#pragma once
// The 13 leads the system records, in the order of its derived samples.

#include <array>
#include <optional>
#include <string_view>

namespace ecgsynth {

enum class Lead { I, II, III, aVR, aVL, aVF, V1, V2, V3, V4, V5, V6, CM5 };

inline constexpr int kLeadCount = 13;

// One value per lead, indexed by the lead's position above.
using LeadValues = std::array<double, kLeadCount>;

constexpr int leadIndex(Lead lead)
{
    return static_cast<int>(lead);
}

// "I", "II", ... "CM5".
std::string_view leadName(Lead lead);
// The lead of that name (exact spelling), or nothing.
std::optional<Lead> leadFromName(std::string_view name);

// III and the augmented leads follow from I and II; the others have
// electrodes of their own.
bool isIndependentLead(Lead lead);

}  // namespace ecgsynth
