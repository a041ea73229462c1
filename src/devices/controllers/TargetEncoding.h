#pragma once
// Targets as the machines' four-digit fields carry them. A target below 0 or
// not a number counts as 0 (the operator's test window takes any number, no
// protocol holds one), conversions saturate, and a value never exceeds what
// four digits hold, so no frame ever carries a sign or a fifth digit.

#include <string>

constexpr int kMaxFourDigitValue = 9999;

// value itself, or 0 when it is below 0 or not a number.
double nonNegativeTarget(double value);
// trunc(value), saturated, then limited to lowest..highest (highest at most 9999).
int truncatedWithin(double value, int lowest, int highest = kMaxFourDigitValue);
// "%04d" of a value in 0..9999.
std::string fourDigits(int value);

constexpr double kMilesPerKilometre = 0.621371192237334;
