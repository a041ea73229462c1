#pragma once
// The texts of numbers shown to the user, with the user's decimal separator
// (the windows pass it from the locale). Numbers written to files use
// numbertext instead, in the C locale.

#include <string>
#include <string_view>

namespace numberformat {

// A number by a picture pattern: the digit placeholders "0" (always written)
// and "#" (written when significant) with at most one ".", text in single or
// double quotes and every other character copied as it stands (" RR 0.00",
// "0 'bpm'"). Rounds half away from zero (0.25 with "0.0" gives "0.3"),
// writes no minus sign on a value that rounds to zero and no group separators.
std::string formatFloat(double value, std::string_view pattern, std::string_view decimalSeparator);

// printf in the C locale, then the decimal point of each converted floating
// number replaced by the separator; a "." written by the format itself stays.
std::string formatPrintf(std::string_view decimalSeparator, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace numberformat
