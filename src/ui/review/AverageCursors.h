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

// Moves the cursors onto a stage's averaged beat, a window of samples read at
// rateHz with its R wave trunc(0.3 × rate) samples in, where the live test
// measured ST on it. The beat is delineated as the test delineates it
// (reduced to 250 Hz, for a beat of RR interval rrSec): QRSi and QRSf go on
// the QRS onset and end, Pf on the P wave's end when one is found, R on the R
// wave. With automatic ST, ISO and ST go where the test reads the ST level
// (ST 8 ms after the QRS end: the level's point, not the end of the slope) and
// J on the QRS end; with the operator's calipers, ISO, J and ST lie at the
// calipers' initial offsets from the R wave. The delineation finds no P onset
// or peak nor any T wave: Pi, P, Ti, T and Tf, and every cursor it would
// place on a beat whose QRS it does not find, keep their initial places.
// True when the beat's QRS was delineated.
bool placeOnBeat(std::array<Cursor, kCursorCount>& cursors, const std::vector<double>& window, int rateHz, double rrSec,
                 bool automaticSt);

// "ST = J + %i": the ST cursor's distance from J in milliseconds, truncated.
std::string stLabel(const std::array<Cursor, kCursorCount>& cursors);

// The thirteen values over a window of samples (ADC counts) read at rateHz,
// g millimetres per count. A cursor's sample index is its position × rate,
// rounded and held inside the window; a sample that is not finite, or an
// empty window, counts 0.
std::array<Measurement, kMeasurementCount> measure(const std::array<Cursor, kCursorCount>& cursors,
                                                   const std::vector<double>& window, int rateHz, double mmPerCount);

}  // namespace averagecursors
