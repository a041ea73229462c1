/*
 * Draws a trend of value pairs as vertical bars from minimum to maximum, with a ring at each end.
 * The values come from a source that is set from outside and read afresh for each drawing.
 * TrendPanel supplies the scales, labels and selection, while the methods here give access to the
 * samples and the range of values. Setting a source or a style refreshes the graphic.
 */
#include "displays/MinMaxTrendGraphic.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TMinMaxTrendGraphic::TMinMaxTrendGraphic(QWidget* parent) : TrendPanel(parent)
{
    updateGraphic();
}

TMinMaxTrendGraphic::~TMinMaxTrendGraphic() = default;

void TMinMaxTrendGraphic::setValues(IMinMaxTrendValues* values)
{
    values_ = values;
    updateGraphic();
}

void TMinMaxTrendGraphic::setStyle(int style)
{
    style_ = style;
    updateGraphic();
}

int TMinMaxTrendGraphic::sampleCount() const
{
    return values_ != nullptr ? std::max(values_->count(), 0) : 0;
}

TDateTime TMinMaxTrendGraphic::sampleTime(int i) const
{
    // Unlike sampleCount, this does not check for a missing source, so i must be below the count,
    // which is 0 without one.
    return values_->time(i);
}

bool TMinMaxTrendGraphic::hasFiniteValues(int i) const
{
    return std::isfinite(values_->min(i)) && std::isfinite(values_->max(i));
}

void TMinMaxTrendGraphic::storeSelectedValues(int i)
{
    selectedMin_ = values_->min(i);
    selectedMax_ = values_->max(i);
}

std::string TMinMaxTrendGraphic::selectedValuesText() const
{
    return formatValue(selectedMin_) + " / " + formatValue(selectedMax_);
}

void TMinMaxTrendGraphic::normalize()
{
    double lo = 0;
    double hi = 0;
    bool found = false;
    for (int i = 0; i < sampleCount(); ++i)
        for (const double v : {values_->min(i), values_->max(i)}) {
            if (!std::isfinite(v)) continue;
            lo = found ? std::min(lo, v) : v;
            hi = found ? std::max(hi, v) : v;
            found = true;
        }
    // Without a finite value both limits are passed on as 0.
    setValueLimitsFrom(lo, hi);
}

void TMinMaxTrendGraphic::draw(QPainter& painter)
{
    drawPointStyle(painter);
}

void TMinMaxTrendGraphic::drawPointStyle(QPainter& painter)
{
    if (!clearAndCheckScales(painter) || values_ == nullptr) return;
    drawShadings(painter);
    drawValueLabels(painter, valueStep());
    drawTimeLabels(painter);
    const int n = sampleCount();
    int i = 0;
    while (i < n && values_->time(i) < fromTime())
        ++i;
    if (i == n) return;
    // Every ring is the same few pixels: drawn once, then copied.
    QImage ring(9, 9, QImage::Format_ARGB32_Premultiplied);
    ring.fill(Qt::transparent);
    {
        QPainter ringPainter(&ring);
        ringPainter.setPen(QPen(trendColour(), 2));
        ringPainter.drawEllipse(QRect(2, 2, 4, 4));
    }
    painter.setPen(QPen(trendColour(), 2));
    // The loop relies on times in ascending order. The negated test lets a time that is not a
    // number through, to be skipped below rather than end the trend early.
    for (; i < n && !(values_->time(i) >= toTime()); ++i) {
        const double t = values_->time(i);
        const double low = values_->min(i);
        const double high = values_->max(i);
        if (!std::isfinite(t) || !std::isfinite(low) || !std::isfinite(high)) continue;
        const int x = xOf(t);
        const int y1 = yOf(low);
        const int y2 = yOf(high);
        painter.drawLine(x, y1, x, y2);
        painter.drawImage(x - 4, y1 - 4, ring);
        // Equal ends share one ring, as a second copy would thicken its smoothed edges.
        if (y2 != y1) painter.drawImage(x - 4, y2 - 4, ring);
    }
    drawSelection(painter);
}
