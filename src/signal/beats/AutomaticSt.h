#pragma once
// The automatic ST measurement of one lead on its averaged beat: the averaged
// segment is reduced to 250 Hz (when the averager runs faster), delineated,
// and measured at the delineated waves:
//   iso = (P end + QRS onset) / 2, or trunc(QRS onset - 2.5) without a P end;
//   j = QRS end + 2 (8 ms), st = QRS end + 20 (80 ms);
//   level = (s[j] - s[iso]) × gain;  slope = gain × 250 × (s[st] - s[j]) / (st - j).
// Sample k of the reduced segment is the mean of samples 4k to 4k + 3 at
// 1000 Hz, so it lies at 1000 Hz time 4k + 1.5 ms of the segment.
//
// The stress-test manager gives the gain of its trends (millimetres per
// count); the evaluation tools give microvolts per count. The level and slope
// smoothers of the manager are not applied here. Nothing here throws.

#include "signal/core/VectorPropio.h"

class TBeatAverager;
class TBeatDelineator;

namespace AutomaticSt {

inline constexpr int kRateHz = 250;

struct Measurement {
    bool measured = false;  // the QRS onset and end were found
    double level = 0;       // gain units
    double slope = 0;       // gain units per second
    // What the delineator found (0 = not found) and the points measured, as
    // indices of the 250 Hz segment.
    int pEnd = 0;
    int qrsOnset = 0;
    int qrsEnd = 0;
    int iso = 0;
    int j = 0;
    int st = 0;
};

// Element i is the mean of elements i × factor to i × factor + factor - 1; a
// trailing partial group is dropped. factor >= 1 (asserted).
VectorPropio decimate(const VectorPropio& v, int factor);

// Measures an averaged segment sampled at rateHz, a whole multiple of 250 Hz,
// its R wave at fiducialIndex, for a beat of RR interval rrSec
// (trunc(rrSec × 250) samples for the delineator). Not measured when the rate
// is below 250 Hz or the delineator finds no QRS onset or end. The delineator
// keeps the results of this call.
Measurement measureSegment(const VectorPropio& segment, int rateHz, int fiducialIndex, TBeatDelineator& delineator,
                           double rrSec, double gain);

// The same on the lead's averaged segment of the averager.
Measurement measure(const TBeatAverager& averager, TBeatDelineator& delineator, int lead, double rrSec, double gain);

}  // namespace AutomaticSt
