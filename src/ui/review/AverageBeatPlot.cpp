/*
 * Paints a squared background and an averaged beat into a rectangle. Both take their scale from
 * bigSquare of the rectangle's width, so they stay in proportion. fittingPlacement measures with
 * the same sampleY that drawBeat uses, so its result holds for a beat drawn with the same area,
 * range and bits.
 */
#include "ui/review/AverageBeatPlot.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Beyond this the shifted value no longer fits a screen; it keeps the
// truncation inside the integer range.
constexpr double kLargestScaled = 1e15;
constexpr std::int64_t kFarOutside = 1 << 20;
// A fitted beat keeps this many pixels from the rectangle's edges.
constexpr int kFitMargin = 2;
// A fitted beat's gain is divided by at most this.
constexpr int kLargestGainDivisor = 64;

int linePosition(int k, double step)
{
    return static_cast<int>(k * step + 0.5);
}

// Every k × step + 0.5, truncated, below the length.
std::vector<int> linePositions(double step, int length)
{
    std::vector<int> positions;
    // A step of 0 would hold the loop at position 0 for good; the negated test also stops NaN.
    if (!(step > 0)) return positions;
    for (int k = 0;; ++k) {
        const int at = linePosition(k, step);
        if (at >= length) break;
        positions.push_back(at);
    }
    return positions;
}

void drawLines(QPainter& painter, const QRect& area, double step)
{
    const int w = area.width();
    const int h = area.height();
    for (int x : linePositions(step, w))
        painter.drawLine(area.left() + x, area.top(), area.left() + x, area.bottom());
    for (int y : linePositions(step, h))
        painter.drawLine(area.left(), area.top() + y, area.right(), area.top() + y);
}

}  // namespace

// The grid thins out as the squares shrink: dotted small lines from 50 pixels, single dots from
// 20, big lines alone from 10, nothing below.
void averageplot::drawMillimetreGrid(QPainter& painter, const QRect& area, const QColor& colour)
{
    const double big = bigSquare(area.width());
    const double small = big * 0.2;
    painter.save();
    if (big >= 50) {
        painter.setPen(QPen(colour, 0, Qt::DotLine));
        drawLines(painter, area, small);
    } else if (big >= 20) {
        painter.setPen(QPen(colour, 0));
        const std::vector<int> xs = linePositions(small, area.width());
        const std::vector<int> ys = linePositions(small, area.height());
        QPolygon dots;
        dots.reserve(static_cast<int>(xs.size() * ys.size()));
        for (int y : ys)
            for (int x : xs)
                dots.append(QPoint(area.left() + x, area.top() + y));
        painter.drawPoints(dots);
    }
    if (big >= 10) {
        painter.setPen(QPen(colour, 0));
        drawLines(painter, area, big);
    }
    painter.restore();
}

// At divisor 1 a millivolt is two big squares high. With a big square of 25, range 10, 12 bits and
// count 410, 205000 >> 12 puts the point 50 rows above the zero line; -410 lands 51 below, as the
// shift rounds down. The count must not be NaN, which clamp lets through; both callers here skip
// it.
int averageplot::sampleY(const QRect& area, double count, double rangeMv, int bits, Placement placement)
{
    const double pixelsPerMv = 2 * bigSquare(area.width()) / std::max(1, placement.gainDivisor);
    const double scaled = std::clamp(pixelsPerMv * rangeMv * count, -kLargestScaled, kLargestScaled);
    const std::int64_t shifted = static_cast<std::int64_t>(scaled) >> std::clamp(bits, 0, 62);
    const std::int64_t y = std::int64_t{area.top()} + area.height() / 2 + placement.zeroDown -
                           std::clamp(shifted, -kFarOutside, kFarOutside);
    return static_cast<int>(y);
}

averageplot::Placement averageplot::fittingPlacement(const QRect& area, const std::vector<double>& counts,
                                                     double rangeMv, int bits)
{
    const int top = area.top() + kFitMargin;
    const int bottom = area.top() + area.height() - 1 - kFitMargin;
    Placement placement;
    // Doubles the divisor until the beat's height fits. In an area 100 high from row 0, rows -10
    // to 60 span 70 of the 95 available, so the divisor stays 1 and zeroDown becomes 12.
    for (; placement.gainDivisor <= kLargestGainDivisor; placement.gainDivisor *= 2) {
        int highest = std::numeric_limits<int>::max();
        int lowest = std::numeric_limits<int>::min();
        for (double count : counts) {
            if (!std::isfinite(count)) continue;
            const int y = sampleY(area, count, rangeMv, bits, {0, placement.gainDivisor});
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
        }
        if (lowest < highest) return {};  // nothing to draw
        if (lowest - highest > bottom - top) continue;
        // As little a move as puts both ends inside.
        if (highest < top) placement.zeroDown = top - highest;
        if (lowest > bottom) placement.zeroDown = bottom - lowest;
        return placement;
    }
    // Reached when the beat is too tall even at 64, or the area is under 5 pixels high; drawBeat's
    // clipping cuts what sticks out.
    return {0, kLargestGainDivisor};
}

void averageplot::drawBeat(QPainter& painter, const QRect& area, const std::vector<double>& counts, double rangeMv,
                           int bits, const QColor& colour, Placement placement)
{
    const int n = static_cast<int>(counts.size());
    if (n == 0) return;
    painter.save();
    painter.setClipRect(area);
    painter.setPen(QPen(colour, 0));
    const int w = area.width();
    QPolygon run;
    const auto flush = [&] {
        // A lone sample between two gaps draws nothing.
        if (run.size() > 1) painter.drawPolyline(run);
        run.clear();
    };
    run.reserve(n);
    for (int k = 0; k < n; ++k) {
        if (!std::isfinite(counts[k])) {
            flush();
            continue;
        }
        // The product is taken in 64 bits against overflow. As k stays below n, x stays inside the
        // width: sample 599 of 600 on 300 pixels gives 299.
        const int x = area.left() + static_cast<int>(static_cast<std::int64_t>(k) * w / n);
        run.append(QPoint(x, sampleY(area, counts[k], rangeMv, bits, placement)));
    }
    flush();
    painter.restore();
}
