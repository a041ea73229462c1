#pragma once
// The operator's ST calipers: three offsets in samples from the averaged
// beat's fiducial point (the R wave), ISO on the baseline before the QRS, J
// just after it and ST on the ST segment. They start at -0.05 s, 0.04 s and
// 0.12 s rounded to the nearest sample (-50, 40 and 120 at 1000 Hz); the
// session window moves them anywhere, so a reading measures only what lies on
// the segment. Main thread only; nothing here throws.

#include <optional>

#include "signal/core/VectorPropio.h"

class StCalipers {
public:
    // The values read on one lead's averaged segment; a value whose points
    // are not both on the segment is not read.
    struct Reading {
        std::optional<double> level;  // (s[ST] - s[ISO]) × gain
        std::optional<double> slope;  // (s[ST] - s[J]) × gain / time of ST - J; only with J before ST
    };

    // rateHz > 0: the rate of the segments read.
    explicit StCalipers(int rateHz);

    int getIsoOffset() const { return iso_; }
    int getJOffset() const { return j_; }
    int getSTOffset() const { return st_; }
    void setIsoOffset(int samples) { iso_ = samples; }
    void setJOffset(int samples) { j_ = samples; }
    void setSTOffset(int samples) { st_ = samples; }
    // Milliseconds from J to ST, (ST - J) × 1000 / rate truncated toward
    // zero in integers: exact for every whole-millisecond distance (80 for
    // the initial calipers).
    int getSTDelay() const;

    // Reads the segment with its R wave at fiducialIndex.
    Reading read(const VectorPropio& segment, int fiducialIndex, double gain) const;

private:
    int rateHz_;
    int iso_;
    int j_;
    int st_;
};
