/*
 * Converts a stage duration between seconds and minute-and-second text, refusing unreadable input
 * with nullopt instead of guessing a value.
 */
#include "study/StageDuration.h"

#include <cstdio>

namespace {

// A field of one to maxDigits decimal digits.
std::optional<int> readDigits(std::string_view digits, std::size_t maxDigits)
{
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string formatStageDuration(double seconds)
{
    // Fractions are dropped, so 59.9 shows "00:59"; negative numbers and NaN fail the comparison
    // and show "00:00".
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::optional<int> parseStageDuration(std::string_view text, std::size_t minuteDigits)
{
    std::string kept;
    // Dropping placeholders first lets a half-filled edit read: "_3:0_" becomes "3:0", which is
    // 180 s.
    for (char c : text)
        if (c != ' ' && c != '_') kept += c;
    const auto colon = kept.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::optional<int> minutes = readDigits(std::string_view(kept).substr(0, colon), minuteDigits);
    // A second colon falls into this field and makes it unreadable.
    const std::optional<int> seconds = readDigits(std::string_view(kept).substr(colon + 1), 2);
    if (!minutes || !seconds || *seconds >= 60) return std::nullopt;
    const int total = *minutes * 60 + *seconds;
    if (total == 0) return std::nullopt;
    return total;
}
