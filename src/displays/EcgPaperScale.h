#pragma once
// The scales of the ECG paper for one drawing of a strip: how seconds and
// millivolts become pixels of a picture W × H. On the screen a millimetre of
// paper is W / (25 × view time) pixels whatever the screen; on a page of a
// known resolution it is that resolution's millimetre, and the seconds across
// follow from the page's width. The width unit is 25 / (mm per second) and
// the height unit 10 / (mm per mV).

#include <cstdint>

class TSignal;

struct EcgPaperScale {
    struct Settings {
        int width = 0;
        int height = 0;
        double viewTime = 10.0;
        double widthUnit = 1.0;
        double heightUnit = 1.0;
        double verticalOffsetMm = 0.0;
        int visibleChannels = 0;
        // 0 on the screen; else the page's resolution, and the view time is not used.
        double dotsPerInch = 0;
    };

    // Without a signal the value scale is 0.
    EcgPaperScale(const Settings& settings, const TSignal* signal);

    // The baseline of the j-th visible channel (j from 0).
    int baseline(int j) const;
    // The row of a sample value, mean already removed, on a baseline. 64-bit
    // intermediates: a 16-bit signal at a large scale never wraps.
    int y(int base, std::int64_t valueMinusMean) const;
    // The same for a real value (the cubic drawing).
    int y(int base, double valueMinusMean) const;
    // The column of a time of the view, seconds from its left edge.
    int column(double secondsFromStart) const;
    // How far a signal's values shift right for its gain, as its bits count
    // them: the low five bits, so that a damaged header's negative or
    // oversized count still gives a shift in 0..31.
    static int gainShift(const TSignal* signal);

    int width;
    int height;
    double span;             // seconds across the width
    double pixelsPerSecond;  // 0 for a span of 0
    double pixelsPer5mm;
    int pixelsPer10mm;
    double verticalOffsetMm;
    int band;                 // pixels per visible channel
    std::int64_t valueScale;  // R: (maximum - minimum) × 256 / height unit
    int bits;                 // gainShift of the signal
};
