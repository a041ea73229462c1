#pragma once
// The kinds of beat the generator makes, with their MIT annotation codes.

#include <optional>

namespace ecgsynth {

enum class BeatType { Normal, Ventricular, Supraventricular, Paced };

// 'N', 'V', 'S' and '/'.
char annotationCode(BeatType type);
std::optional<BeatType> beatTypeFromCode(char code);

}  // namespace ecgsynth
