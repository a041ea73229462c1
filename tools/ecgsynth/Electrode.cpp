/*
 * Translates electrodes to names and back through one table.
 */
#include "ecgsynth/Electrode.h"

namespace ecgsynth {

namespace {
// The order must match the Electrode enumerators: a name's position is cast straight to an
// electrode, so swapping two entries would silently swap the electrodes.
constexpr std::array<std::string_view, kElectrodeCount> kNames = {"RA", "LA", "LL", "V1", "V2",
                                                                  "V3", "V4", "V5", "V6", "MAN"};
}

std::string_view electrodeName(Electrode electrode)
{
    return kNames[static_cast<std::size_t>(electrodeIndex(electrode))];
}

std::optional<Electrode> electrodeFromName(std::string_view name)
{
    for (int i = 0; i < kElectrodeCount; ++i) {
        if (kNames[static_cast<std::size_t>(i)] == name) return static_cast<Electrode>(i);
    }
    return std::nullopt;
}

}  // namespace ecgsynth
