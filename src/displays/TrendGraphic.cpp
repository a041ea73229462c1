/*
 * Draws one series of samples as joined lines or as bars from zero. updateGraphic in the base
 * class leads to draw, which first has the base clear the picture and fix the mapping of time and
 * value to pixels; the scales, the strokes and the cursor then rely on that mapping. One walk over
 * the samples, forEachStroke, decides what is joined, merged or skipped, and the two styles only
 * turn its calls into pixels.
 */
#include "displays/TrendGraphic.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "displays/TrendScale.h"

TTrendGraphic::TTrendGraphic(QWidget* parent) : TrendPanel(parent)
{
    // draw is pure virtual in the base, so the first picture is asked for here and not in the base
    // constructor.
    updateGraphic();
}

TTrendGraphic::~TTrendGraphic() = default;

// The source is kept by pointer and not deleted here; it must stay alive until it is replaced or
// detached, because drawing and selecting read it.
void TTrendGraphic::setValues(ITrendValues* values)
{
    values_ = values;
    updateGraphic();
}

void TTrendGraphic::setStyle(int style)
{
    style_ = style;
    updateGraphic();
}

int TTrendGraphic::sampleCount() const
{
    return values_ != nullptr ? std::max(values_->count(), 0) : 0;
}

// Needs a source: callers check sampleCount first, which is 0 without one.
TDateTime TTrendGraphic::sampleTime(int i) const
{
    return values_->time(i);
}

bool TTrendGraphic::hasFiniteValues(int i) const
{
    return std::isfinite(values_->value(i));
}

void TTrendGraphic::storeSelectedValues(int i)
{
    selectedValue_ = values_->value(i);
}

std::string TTrendGraphic::selectedValuesText() const
{
    return formatValue(selectedValue_);
}

// Samples outside the time span count too. Values 2 and 7 with a value step of 1 give the limits 1
// and 8. Without a finite value lo and hi stay 0, so the limits lie one step either side of zero.
void TTrendGraphic::normalize()
{
    double lo = 0;
    double hi = 0;
    bool found = false;
    for (int i = 0; i < sampleCount(); ++i) {
        const double v = values_->value(i);
        if (!std::isfinite(v)) continue;
        lo = found ? std::min(lo, v) : v;
        hi = found ? std::max(hi, v) : v;
        found = true;
    }
    setValueLimitsFrom(lo, hi);
}

void TTrendGraphic::draw(QPainter& painter)
{
    if (clearAndCheckScales(painter)) {
        drawScales(painter);
        if (values_ != nullptr) {
            const QRect plot = plotRect();
            painter.save();
            // Strokes can start before the span or end after it; the clip cuts them at the plot.
            painter.setClipRect(plot.left(), plot.top(), plot.right() - plot.left(), plot.bottom() - plot.top());
            if (style_ == gsLine)
                drawLineStyle(painter);
            else
                drawBarStyle(painter);
            painter.restore();
        }
    }
    drawSelection(painter);
}

void TTrendGraphic::drawScales(QPainter& painter)
{
    drawShadings(painter);
    // Must come before the labels, which read the step back. It replaces a value step the owner
    // has set.
    setValueStep(trendscale::roundedStep(labelHeightInValues()));
    drawValueLabels(painter, valueStep());
    drawTimeLabels(painter);
}

template <typename Joined, typename Merged>
void TTrendGraphic::forEachStroke(Joined joined, Merged merged) const
{
    const int n = sampleCount();
    const QRect plot = plotRect();
    const double pixel = (toTime() - fromTime()) / (plot.right() - plot.left());
    int s = 0;
    while (s < n - 1 && values_->time(s + 1) < fromTime())
        ++s;
    if (s >= n - 1) return;  // no stroke without two samples, and no sample to read without one
    // The negated comparison lets a time that is not a number into the loop, where it is stepped
    // over instead of ending the walk.
    for (TDateTime t = values_->time(s); s < n - 1 && !(t >= toTime());) {
        const TDateTime next = values_->time(s + 1);
        if (!std::isfinite(t) || !hasFiniteValues(s)) {
            ++s;
            t = next;
        } else if (!(next - t < pixel)) {
            if (std::isfinite(next) && hasFiniteValues(s + 1)) joined(s, t, next);
            ++s;
            t = next;
        } else {
            double lo = values_->value(s);
            double hi = lo;
            int f = s + 1;
            for (TDateTime tf = next; f < n && tf - t < pixel; tf = ++f < n ? values_->time(f) : tf) {
                const double v = values_->value(f);
                if (v > hi)
                    hi = v;
                else if (v < lo)
                    lo = v;
            }
            merged(t, lo, hi);
            // Resumes at the last merged sample, so the column stays connected to what follows.
            // With a pixel of 1 and times 0, 0.4, 0.8 and 3, the first three merge and 0.8 is then
            // joined to 3.
            s = f - 1;
            t = values_->time(s);
        }
    }
}

void TTrendGraphic::drawLineStyle(QPainter& painter) const
{
    QVector<QLine> lines;
    QVector<QPoint> points;
    // A stroke whose ends fall on one pixel sets that pixel.
    const auto stroke = [&](QPoint from, QPoint to) {
        if (from == to)
            points.append(from);
        else
            lines.append(QLine(from, to));
    };
    forEachStroke(
        [&](int s, TDateTime t, TDateTime next) {
            stroke(QPoint(xOf(t), yOf(values_->value(s))), QPoint(xOf(next), yOf(values_->value(s + 1))));
        },
        [&](TDateTime t, double lo, double hi) {
            const int x = xOf(t);
            stroke(QPoint(x, yOf(lo)), QPoint(x, yOf(hi)));
        });
    painter.setPen(QPen(trendColour(), 1));
    painter.drawLines(lines);
    painter.drawPoints(points.data(), static_cast<int>(points.size()));
}

void TTrendGraphic::drawBarStyle(QPainter& painter) const
{
    QVector<QRect> bars;
    QVector<QLine> lines;
    const int zero = yOf(0);
    forEachStroke(
        [&](int s, TDateTime t, TDateTime next) {
            const int x1 = xOf(t);
            const int x2 = xOf(next);
            // A bar holds the value of s until the next sample. Pixels grow downwards and a value
            // may lie below zero, so min and max put the corners in order.
            bars.append(QRect(QPoint(std::min(x1, x2), std::min(zero, yOf(values_->value(s)))),
                              QPoint(std::max(x1, x2), std::max(zero, yOf(values_->value(s))))));
        },
        [&](TDateTime t, double lo, double hi) {
            const int x = xOf(t);
            // Both lines start at zero so that the column touches the baseline: lo 2 and hi 5 give
            // a single point at zero and a line up to 5.
            lines.append(QLine(x, zero, x, yOf(std::min(lo, 0.0))));
            lines.append(QLine(x, zero, x, yOf(std::max(hi, 0.0))));
        });
    painter.setPen(Qt::NoPen);
    painter.setBrush(trendColour());
    painter.drawRects(bars);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(trendColour(), 1));
    painter.drawLines(lines);
}
