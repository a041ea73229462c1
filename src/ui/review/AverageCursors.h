#pragma once
// The averages pane's twelve time cursors over a beat window and the thirteen
// measurements read from them: intervals from the cursors' times, levels and
// amplitudes from the window's samples under them.

#include <array>
#include <string>
#include <vector>

#include "displays/ColorTable.h"

namespace averagecursors {

enum : int { Pi, Pf, P, QRSi, QRSf, R, Ti, Tf, T, ISO, J, ST, kCursorCount };

struct Cursor {
    bool shown;
    double position;  // seconds from the window's start
    TColor colour;
    std::string label;  // not translated
};

struct Measurement {
    const char* name;  // the Spanish source text, translated where shown
    double value;
    const char* unit;
};

inline constexpr int kMeasurementCount = 13;
enum : int { PrInterval = 2, QrsInterval = 3, StLevel = 5, StSlope = 6, StInterval = 8, QtInterval = 9 };

// The cursors where a new pane puts them, all shown.
std::array<Cursor, kCursorCount> initialCursors();

// "ST = J + %i": the ST cursor's distance from J in milliseconds, truncated.
std::string stLabel(const std::array<Cursor, kCursorCount>& cursors);

// The thirteen values over a window of samples (ADC counts) read at rateHz,
// g millimetres per count. A cursor's sample index is its position × rate,
// rounded and held inside the window; a sample that is not finite, or an
// empty window, counts 0.
std::array<Measurement, kMeasurementCount> measure(const std::array<Cursor, kCursorCount>& cursors,
                                                   const std::vector<double>& window, int rateHz, double mmPerCount);

}  // namespace averagecursors
