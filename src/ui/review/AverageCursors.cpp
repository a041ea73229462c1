/*
 * Turns an averaged beat window into cursor times and reads intervals, levels and amplitudes back
 * from those times. The cursor array is the shared state: initialCursors builds it, placeOnBeat
 * moves part of it onto a delineated beat, and stLabel and measure read it. Positions are kept in
 * seconds and become sample indices inside measure, so the window and rate given there must belong
 * to the beat the cursors were placed on.
 */
#include "ui/review/AverageCursors.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberText.h"
#include "session/StCalipers.h"
#include "signal/beats/AutomaticSt.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BeatDelineator.h"
#include "signal/core/ExtendedPrecision.h"

namespace averagecursors {

namespace {

// TColor holds blue in its high byte and red in its low one, so 0xFF0000 is blue here, not red.
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kNavy = 0x800000;
constexpr TColor kLime = 0x00FF00;
constexpr TColor kGreen = 0x008000;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kMaroon = 0x000080;
constexpr TColor kOlive = 0x008080;

}  // namespace

std::array<Cursor, kCursorCount> initialCursors()
{
    // The rows must keep the order of the enum from Pi to ST, because the array is indexed by
    // those names; a row moved here would give its place, colour and label to another cursor.
    return {{{true, 0.10, kBlue, "Pi"},
             {true, 0.20, kBlue, "Pf"},
             {true, 0.15, kNavy, "P"},
             {true, 0.25, kLime, "QRSi"},
             {true, 0.35, kLime, "QRSf"},
             {true, 0.30, kGreen, "R"},
             {true, 0.40, kRed, "Ti"},
             {true, 0.50, kRed, "Tf"},
             {true, 0.45, kMaroon, "T"},
             {true, 0.22, kOlive, "ISO"},
             {true, 0.36, kOlive, "J"},
             {true, 0.44, kOlive, "ST = J + 80"}}};
}

bool placeOnBeat(std::array<Cursor, kCursorCount>& cursors, const std::vector<double>& window, int rateHz, double rrSec,
                 bool automaticSt)
{
    const std::array<Cursor, kCursorCount> initial = initialCursors();
    // Only positions are reset, so shown, colour and label keep what they had. Doing it first
    // means that a beat without a QRS does not inherit the places of the previous beat.
    for (int c = 0; c < kCursorCount; ++c)
        cursors[c].position = initial[c].position;
    if (rateHz <= 0) return false;
    const int fiducial = ExtendedPrecision::truncatedProduct(TBeatAverager::kFiducialInSegmentSec, rateHz);
    const auto fromFiducial = [&](int offset) { return static_cast<double>(fiducial + offset) / rateHz; };
    cursors[R].position = fromFiducial(0);
    // The caliper cursors are placed before the delineation runs, so they stand even when it finds
    // no QRS and the function answers false.
    if (!automaticSt) {
        const StCalipers calipers(rateHz);
        cursors[ISO].position = fromFiducial(calipers.getIsoOffset());
        cursors[J].position = fromFiducial(calipers.getJOffset());
        cursors[ST].position = fromFiducial(calipers.getSTOffset());
    }

    TBeatDelineator delineator;
    const VectorPropio segment(window.data(), static_cast<int>(window.size()));
    const AutomaticSt::Measurement m = AutomaticSt::measureSegment(segment, rateHz, fiducial, delineator, rrSec, 1);
    if (!m.measured) return false;
    // A sample of the reduced beat is the mean of factor samples: it stands at their middle.
    const int factor = rateHz / AutomaticSt::kRateHz;
    // At 1000 Hz the factor is 4: reduced sample 90 averages samples 360 to 363, so it stands at
    // 361.5, which is 0.3615 s.
    const auto at = [&](int reduced) { return (reduced * factor + (factor - 1) / 2.0) / rateHz; };
    cursors[QRSi].position = at(m.qrsOnset);
    cursors[QRSf].position = at(m.qrsEnd);
    // A pEnd of 0 means that no P wave end was found, and Pf keeps its initial place.
    if (m.pEnd != 0) cursors[Pf].position = at(m.pEnd);
    if (automaticSt) {
        cursors[ISO].position = at(m.iso);
        cursors[J].position = at(m.qrsEnd);
        cursors[ST].position = at(m.j);
    }
    return true;
}

std::string stLabel(const std::array<Cursor, kCursorCount>& cursors)
{
    // To the nanosecond first, so that positions of whole milliseconds
    // (80 ms between 0.339 s and 0.419 s) do not truncate a rounding error.
    const double ms = std::round((cursors[ST].position - cursors[J].position) * 1e9) / 1e6;
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined.
    return numbertext::formatC("ST = J + %i", static_cast<int>(std::clamp(ms, -1e6, 1e6)));
}

std::array<Measurement, kMeasurementCount> measure(const std::array<Cursor, kCursorCount>& cursors,
                                                   const std::vector<double>& window, int rateHz, double mmPerCount)
{
    const auto t = [&](int c) { return cursors[c].position; };
    const int n = static_cast<int>(window.size());
    // Clamped while still a double, so a cursor far outside the window cannot overflow the cast.
    // At 250 Hz a cursor at 0.36 s reads sample 90.
    const auto index = [&](int c) {
        const double at = std::round(t(c) * rateHz);
        return static_cast<int>(std::clamp(at, 0.0, std::max(0.0, n - 1.0)));
    };
    const auto s = [&](int c) {
        if (n == 0) return 0.0;
        const double sample = window[static_cast<std::size_t>(index(c))];
        return std::isfinite(sample) ? sample : 0.0;
    };
    const double g = mmPerCount;
    // The peak and the mean of the two feet are truncated to whole counts before scaling: a peak
    // of 200.7 over feet of 10 and 15 gives 200 - 12 = 188 counts.
    const auto amplitude = [&](int peak, int from, int to) {
        return g * (std::trunc(s(peak)) - std::trunc((s(from) + s(to)) / 2));
    };
    // J and ST on the same sample, or in reverse order, give a slope of 0 instead of a division by
    // zero. A rise of 1 mm over 20 samples at 250 Hz, 0.08 s, gives 12.5 mm/s.
    const double slope =
        index(J) < index(ST) ? g * (s(ST) - s(J)) / (static_cast<double>(index(ST) - index(J)) / rateHz) : 0.0;
    // The order is fixed by the header's measurement indices, such as StLevel = 5 for "Nivel ST".
    // Crossed cursors give negative intervals.
    return {{{"Dur. P", t(Pf) - t(Pi), "seg."},
             {"Seg. PR", t(QRSi) - t(Pf), "seg."},
             {"Int. PR", t(QRSi) - t(Pi), "seg."},
             {"Int. QRS", t(QRSf) - t(QRSi), "seg."},
             {"Seg. ST", t(Ti) - t(QRSf), "seg."},
             {"Nivel ST", (s(ST) - s(ISO)) * g, "mm."},
             {"Pend. ST", slope, "mm/seg."},
             {"Dur. T", t(Tf) - t(Ti), "seg."},
             {"Int. ST", t(Tf) - t(QRSf), "seg."},
             {"Int. QT", t(Tf) - t(QRSi), "seg."},
             {"Amp. P", amplitude(P, Pi, Pf), "mm."},
             {"Amp. R", amplitude(R, QRSi, QRSf), "mm."},
             {"Amp. T", amplitude(T, Ti, Tf), "mm."}}};
}

}  // namespace averagecursors
