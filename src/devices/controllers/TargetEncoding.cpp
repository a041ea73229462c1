/*
 * Turns a requested number into a bounded four-digit field.
 */
#include "devices/controllers/TargetEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Saturate.h"

double nonNegativeTarget(double value)
{
    // NaN needs its own test: NaN < 0 is false, so it would otherwise pass through unchanged.
    return std::isnan(value) || value < 0 ? 0.0 : value;
}

int truncatedWithin(double value, int lowest, int highest)
{
    return std::clamp(saturatingCast<int>(value), lowest, std::min(highest, kMaxFourDigitValue));
}

std::string fourDigits(int value)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", std::clamp(value, 0, kMaxFourDigitValue));
    return digits;
}
