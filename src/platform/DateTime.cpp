/*
 * Turns day counts with a fraction into a clock text or a calendar date, the latter by shifting
 * the count to days from 1970 and converting that back to a civil date.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::int64_t millisecondsPerDay = 86'400'000;

// Days from 1970-01-01 to a civil date and back (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, int m, int d)
{
    // Years start in March here, which puts the leap day last: February 2000 counts under 1999.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate civilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

}  // namespace

std::string timeOfDayText(TDateTime t)
{
    const double scaled = std::round(t * static_cast<double>(millisecondsPerDay));
    // For 1.5 days, 129 600 000 ms leaves 43 200 000, shown as 12:00:00; NaN and infinities read
    // 00:00:00.
    const std::int64_t ms =
        std::isfinite(scaled) ? static_cast<std::int64_t>(std::fmod(std::fabs(scaled), millisecondsPerDay)) : 0;
    const int seconds = static_cast<int>(ms / 1000);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

CalendarDate calendarDate(TDateTime t)
{
    // NaN, infinities and counts beyond three million days give the default 1899-12-30, and the
    // cast below stays in range.
    if (!std::isfinite(t) || std::fabs(t) > 3e6) return {};
    return civilFromDays(daysFromCivil(1899, 12, 30) + static_cast<std::int64_t>(std::trunc(t)));
}
