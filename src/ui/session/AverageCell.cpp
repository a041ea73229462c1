/*
 * Lays out and paints one averaged-beat cell. geometry() turns the samples into pixel polylines,
 * caliper positions and a gain divisor without touching a painter; draw() calls it once and paints
 * the result, so the beats and the gain note rest on the same divisor. Both read the cell's fields
 * and change none, so the fields must be filled in before either is called.
 */
#include "ui/session/AverageCell.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "displays/ColorTable.h"
#include "displays/DisplayControl.h"
#include "platform/NumberFormat.h"
#include "platform/Translator.h"

namespace {

constexpr int kMargin = 5;
constexpr TColor kReferenceColour = 0x008000;
constexpr TColor kCaliperColour = 0x808080;
constexpr int kLargestGainDivisor = 64;
// Beyond these a value lies far off any screen; they keep the truncation and the shift inside the integers.
constexpr double kLargestScaled = 1e15;
// About a million pixels: far off any screen, yet small enough for the cast to int and the
// additions in y.
constexpr std::int64_t kFarOutside = 1 << 20;

}  // namespace

AverageCell::Geometry AverageCell::geometry() const
{
    Geometry g;
    const int left = rect.left(), top = rect.top(), w = rect.width(), h = rect.height();
    const int iw = w - 2 * kMargin;
    const int length = segmentLength;
    // Without a length x would divide by zero; the empty geometry leaves draw() with the frame and
    // the texts.
    if (length <= 0) return g;
    // iw / 0.8 is pixels per second; 0.2 s at 25 mm/s is 5 mm, which is 0.5 mV at 10 mm/mV, hence
    // the 2. A cell 170 wide has iw = 160 and 80 pixels per mV.
    const double pixelsPerMv = iw / 0.8 * 0.2 * 2;
    // Shifting a 64-bit integer by a negative count or by 64 and more is undefined.
    const int shift = std::clamp(bits, 0, 62);
    const auto x = [&](int sample) {
        // The product is taken in 64 bits before the division, so it neither overflows nor loses
        // the fraction early: sample 100 of 400 with iw = 160 lies 40 pixels in.
        return left + kMargin + static_cast<int>(static_cast<std::int64_t>(sample) * iw / length);
    };
    const auto y = [&](double value, int divisor) {
        // With 80 pixels per mV, divisor 1, range 10 and 10 bits, a value of 100 gives 80000, and
        // 80000 >> 10 is 78 pixels up. The shift rounds downwards, so -100 gives 79 pixels down.
        const double scaled = std::trunc(value * (pixelsPerMv / divisor) * range);
        // NaN passes through clamp unchanged and its cast to an integer is undefined, so it is
        // drawn on the baseline.
        const auto held =
            static_cast<std::int64_t>(std::isnan(scaled) ? 0.0 : std::clamp(scaled, -kLargestScaled, kLargestScaled));
        return top + baselineOffset + kMargin - static_cast<int>(std::clamp(held >> shift, -kFarOutside, kFarOutside));
    };
    // Samples beyond segmentLength would run past the right margin; a shorter vector just ends its
    // line early.
    const auto drawn = [&](const std::vector<double>& samples) {
        return std::span(samples).first(static_cast<std::size_t>(std::min(length, static_cast<int>(samples.size()))));
    };

    // y falls as the value rises, so the highest and the lowest value decide whether both beats fit.
    double highest = -std::numeric_limits<double>::infinity();
    double lowest = std::numeric_limits<double>::infinity();
    for (const std::vector<double>* samples : {&segment, &reference})
        for (const double value : drawn(*samples))
            if (std::isfinite(value)) {
                highest = std::max(highest, value);
                lowest = std::min(lowest, value);
            }
    // With no finite sample highest stays below lowest and the gain stays at 1. Otherwise the
    // divisor doubles until both extremes fit or it reaches 64, where a beat may still stick out
    // and is clipped by draw(). Both beats share it, so they stay comparable.
    if (lowest <= highest)
        while (g.gainDivisor < kLargestGainDivisor &&
               (y(highest, g.gainDivisor) < top + kMargin || y(lowest, g.gainDivisor) > top + h - kMargin))
            g.gainDivisor *= 2;

    const auto polyline = [&](const std::vector<double>& samples) {
        QPolygon line;
        int j = 0;
        for (const double value : drawn(samples))
            line << QPoint(x(j++), y(value, g.gainDivisor));
        return line;
    };
    g.beat = polyline(segment);
    g.reference = polyline(reference);
    // The offsets count from the R wave: -20 with fiducialIndex 100 is sample 80, placed by the
    // same x as the beat.
    if (calipers)
        for (const int offset : *calipers)
            g.caliperX.push_back(x(offset + fiducialIndex));
    g.caliperTop = top + kMargin;
    g.caliperBottom = top + h - kMargin;
    return g;
}

void AverageCell::draw(QPainter& painter, std::string_view decimalSeparator) const
{
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::black);
    // From (left + 1, top + 1) up to, not including, (left + w - 1, top + h - 1): a 1-pixel outline of a
    // rectangle covers its width + 1 columns.
    painter.drawRoundedRect(QRect(rect.left() + 1, rect.top() + 1, rect.width() - 3, rect.height() - 3), 3, 3);
    const Geometry g = geometry();
    // Drawn first, so that the current beat stays on top where the two overlap.
    if (!g.reference.isEmpty()) {
        painter.setPen(displays::toQColor(kReferenceColour));
        painter.drawPolyline(g.reference);
    }
    painter.setPen(Qt::black);
    painter.drawPolyline(g.beat);
    painter.setPen(displays::toQColor(kCaliperColour));
    for (const int x : g.caliperX)
        painter.drawLine(x, g.caliperTop, x, g.caliperBottom);
    painter.setPen(Qt::black);
    if (stLevel)
        DisplayControl::drawTextAt(painter, rect.left() + rect.width() - 2 * kMargin - 50, rect.top() + 4,
                                   stText(*stLevel, decimalSeparator));
    DisplayControl::drawTextAt(painter, rect.left() + 4, rect.top() + 4, leadName);
    if (g.gainDivisor > 1) {
        // A divisor of 4 gives 2.5 mm/mV.
        const double mmPerMv = 10.0 / g.gainDivisor;
        const QFontMetrics metrics = painter.fontMetrics();
        QString note = QString::fromStdString(numberformat::formatPrintf(
            decimalSeparator, translated("Latido a %g mm/mV para verlo entero").c_str(), mmPerMv));
        // Leaves 4 pixels free on each side; the shorter note replaces one that would not fit.
        if (metrics.horizontalAdvance(note) > rect.width() - 8)
            note = QString::fromStdString(numberformat::formatPrintf(decimalSeparator, "%g mm/mV", mmPerMv));
        DisplayControl::drawTextAt(painter, rect.left() + rect.width() - 4 - metrics.horizontalAdvance(note),
                                   rect.top() + rect.height() - 4 - metrics.height(), note);
    }
    painter.restore();
}

QString AverageCell::stText(double level, std::string_view decimalSeparator)
{
    // The bounds are strict: 0.1 itself prints as "ST: +0.1".
    if (level > -0.1 && level < 0.1) return QStringLiteral("ST: ---");
    return QString::fromStdString(numberformat::formatPrintf(decimalSeparator, "ST: %+0.1f", level));
}
