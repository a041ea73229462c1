#pragma once
// The clock times the ECG controls label their lines and strips with. A
// clock time kept in days does not hold its seconds exactly (10:20:37 reads
// 37236.9999998 s past midnight), so a time is rounded to the millisecond
// before it is split, the same way for every label.

#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace displays {

// Seconds past the midnight before start, offsetSeconds after start, to the millisecond.
double clockSeconds(TDateTime start, double offsetSeconds);

// "hh:nn:ss" of a whole second counted from a midnight, the hours within the day.
std::string clockLabel(std::int64_t seconds);

}  // namespace displays
