/*
 * Converts seconds and signal values to pixel columns and rows. The constructor derives the scales
 * once from the settings and the signal; baseline, y and column then only apply them.
 */
#include "displays/EcgPaperScale.h"

#include <algorithm>
#include <cmath>

#include "signal/core/Signal.h"

namespace {

std::int64_t truncated(double value)
{
    constexpr double limit = 9.0e18;
    // Converting a double outside the 64-bit range is undefined, so it is clamped first; NaN and
    // infinity become 0.
    return std::isfinite(value) ? static_cast<std::int64_t>(std::clamp(value, -limit, limit)) : 0;
}

double spanOf(const EcgPaperScale::Settings& s)
{
    if (!(s.dotsPerInch > 0)) return s.viewTime * s.widthUnit;
    const double pixelsPerMm = s.dotsPerInch / 25.4;
    // A page 1000 pixels wide at 254 dots per inch has 10 pixels per mm, so a width unit of 1
    // gives 4 seconds.
    return s.width * s.widthUnit / (25 * pixelsPerMm);
}

}  // namespace

// Each scale uses members initialised before it, so their declaration order matters. Width 1000,
// view time 10 and width unit 1 give 100 pixels per second, 20 per 5 mm and 40 per 10 mm.
EcgPaperScale::EcgPaperScale(const Settings& s, const TSignal* signal)
    : width(s.width),
      height(s.height),
      span(spanOf(s)),
      pixelsPerSecond(span > 0 ? s.width / span : 0.0),
      pixelsPer5mm(0.2 * pixelsPerSecond * s.widthUnit),
      pixelsPer10mm(static_cast<int>(truncated(2 * pixelsPer5mm))),
      verticalOffsetMm(s.verticalOffsetMm),
      band(s.visibleChannels > 0 ? s.height / s.visibleChannels : 0),
      valueScale(signal ? truncated((signal->getMaxValue() - signal->getMinValue()) * 256 / s.heightUnit) : 0),
      bits(gainShift(signal))
{
}

int EcgPaperScale::gainShift(const TSignal* signal)
{
    return signal != nullptr ? signal->getBits() & 31 : 0;
}

int EcgPaperScale::baseline(int j) const
{
    // Half a band centres the trace: bands of 100 put baselines at 50 and 150, and an offset of 5
    // mm at 40 pixels per 10 mm lowers both by 20.
    return static_cast<int>(truncated(verticalOffsetMm * pixelsPer10mm / 10 + band / 2)) + j * band;
}

int EcgPaperScale::y(int base, std::int64_t valueMinusMean) const
{
    // The shift by 8 undoes the 256 in valueScale. Value 1024, valueScale 2560, 40 pixels per 10
    // mm and 12 bits give 100 pixels above the baseline.
    const std::int64_t scaled = ((valueMinusMean * valueScale) >> 8) * pixelsPer10mm;
    return static_cast<int>(std::clamp<std::int64_t>(base - (scaled >> bits), -1'000'000, 1'000'000));
}

int EcgPaperScale::y(int base, double valueMinusMean) const
{
    const std::int64_t scaled = truncated(pixelsPer10mm * static_cast<double>(valueScale) * valueMinusMean / 256);
    return static_cast<int>(std::clamp<std::int64_t>(base - (scaled >> bits), -1'000'000, 1'000'000));
}

int EcgPaperScale::column(double secondsFromStart) const
{
    // A span of 0 divides to infinity or NaN, which truncated turns into column 0.
    return static_cast<int>(
        std::clamp<std::int64_t>(truncated(secondsFromStart * width / span), -1'000'000, 1'000'000));
}
