#include "ui/review/AverageCursors.h"

#include <algorithm>
#include <cmath>

#include "platform/NumberText.h"

namespace averagecursors {

namespace {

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

std::string stLabel(const std::array<Cursor, kCursorCount>& cursors)
{
    const double ms = (cursors[ST].position - cursors[J].position) * 1000;
    return numbertext::formatC("ST = J + %i", static_cast<int>(std::clamp(ms, -1e6, 1e6)));
}

std::array<Measurement, kMeasurementCount> measure(const std::array<Cursor, kCursorCount>& cursors,
                                                   const std::vector<double>& window, int rateHz, double mmPerCount)
{
    const auto t = [&](int c) { return cursors[c].position; };
    const int n = static_cast<int>(window.size());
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
    const auto amplitude = [&](int peak, int from, int to) {
        return g * (std::trunc(s(peak)) - std::trunc((s(from) + s(to)) / 2));
    };
    const double slope =
        index(J) < index(ST) ? g * (s(ST) - s(J)) / (static_cast<double>(index(ST) - index(J)) / rateHz) : 0.0;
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
