/*
 * Maps beat types to one-character annotation codes and back; the reverse lookup runs the forward
 * mapping, so the two directions agree.
 */
#include "ecgsynth/BeatType.h"

namespace ecgsynth {

char annotationCode(BeatType type)
{
    switch (type) {
        case BeatType::Normal:
            return 'N';
        case BeatType::Ventricular:
            return 'V';
        case BeatType::Supraventricular:
            return 'S';
        case BeatType::Paced:
            return '/';
    }
    return '?';
}

std::optional<BeatType> beatTypeFromCode(char code)
{
    // A new beat type must join this list too, or its code reads back as nothing.
    for (BeatType type : {BeatType::Normal, BeatType::Ventricular, BeatType::Supraventricular, BeatType::Paced}) {
        if (annotationCode(type) == code) return type;
    }
    return std::nullopt;
}

}  // namespace ecgsynth
