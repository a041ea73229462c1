/*
 * Trims blanks, turns a comma into a point and lets std::from_chars, which ignores the locale,
 * read the rest.
 */
#include "ui/common/TypedNumber.h"

#include <charconv>
#include <cmath>
#include <string>

std::optional<double> readTypedNumber(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    std::string number(text.substr(first, text.find_last_not_of(" \t") - first + 1));
    // Only the first comma changes, so "1,2,3" becomes "1.2,3" and fails the whole-text test
    // below.
    if (const auto comma = number.find(','); comma != std::string::npos) number[comma] = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}
