/*
 * Takes the time of day from a date's fractional part, and formats whole seconds as a fraction of
 * a day.
 */
#include "displays/ClockLabels.h"

#include <cmath>

namespace displays {

double clockSeconds(TDateTime start, double offsetSeconds)
{
    return std::round(((start - std::floor(start)) * 86400 + offsetSeconds) * 1000) / 1000;
}

std::string clockLabel(std::int64_t seconds)
{
    return timeOfDayText(static_cast<double>(seconds) / 86400);
}

}  // namespace displays
