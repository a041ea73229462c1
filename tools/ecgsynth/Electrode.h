#pragma once
// The electrodes whose potentials the acquisition unit's channels are made of:
// the three limb electrodes, the six precordial ones and the manubrium
// electrode that is the negative pole of CM5 (its positive pole is V5).

#include <array>
#include <optional>
#include <string_view>

namespace ecgsynth {

enum class Electrode { RA, LA, LL, V1, V2, V3, V4, V5, V6, MAN };

inline constexpr int kElectrodeCount = 10;

// One potential per electrode in microvolts, indexed by the electrode's position above.
using ElectrodeValues = std::array<double, kElectrodeCount>;

constexpr int electrodeIndex(Electrode electrode)
{
    return static_cast<int>(electrode);
}

// "RA", "LA", "LL", "V1".."V6", "MAN".
std::string_view electrodeName(Electrode electrode);
// The electrode of that name (exact spelling), or nothing.
std::optional<Electrode> electrodeFromName(std::string_view name);

}  // namespace ecgsynth
