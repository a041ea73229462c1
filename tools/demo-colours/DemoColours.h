#pragma once
// The demonstration recording of the colour dialog's previews, written as a
// study keeps its files: "demoColores.ecg" (a 4096-byte header, then 13 leads
// at 250 Hz in 12-bit counts over ±15 mV), "demoColores.beats" with the P, Q,
// R, S and T points of every beat, and "demoColores.class". Its first 3
// seconds hold a normal, a ventricular, a supraventricular and an
// indeterminate beat, so every colour of the beat and point lists shows.

#include <string>

namespace democolours {

inline constexpr int kRateHz = 250;
inline constexpr double kSeconds = 10;
inline constexpr double kRangeMv = 15;

// Writes the three files into folder, which must exist. Throws Exception on a file error.
void write(const std::string& folder);

}  // namespace democolours
