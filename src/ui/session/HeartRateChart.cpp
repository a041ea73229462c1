#include "ui/session/HeartRateChart.h"

#include <QPainter>
#include <algorithm>

HeartRateChart::HeartRateChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    reset(0, 0);
}

void HeartRateChart::reset(double subMaxBpm, double maxBpm)
{
    bars_.assign(kPoints, 0.0);
    subMax_.assign(kPoints, subMaxBpm);
    max_.assign(kPoints, maxBpm);
    update();
}

void HeartRateChart::addRate(double bpm)
{
    std::rotate(bars_.rbegin(), bars_.rbegin() + 1, bars_.rend());
    bars_.front() = bpm;
    update();
}

void HeartRateChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const double h = height();
    const double slot = double(width()) / kPoints;
    const auto yOf = [h](double bpm) {
        return h - h * (std::clamp(bpm, kAxisMin, kAxisMax) - kAxisMin) / (kAxisMax - kAxisMin);
    };
    for (int i = 0; i < kPoints; ++i) {
        if (bars_[i] <= kAxisMin) continue;
        const double top = yOf(bars_[i]);
        painter.fillRect(QRectF(i * slot + 1, top, std::max(1.0, slot - 2), h - top), displays::toQColor(kBarColour));
    }
    for (const auto& [line, colour] : {std::pair{&subMax_, kSubMaxColour}, std::pair{&max_, kMaxColour}}) {
        painter.setPen(QPen(displays::toQColor(colour), 2));
        const double y = yOf(line->front());
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
}
