#include "ui/session/HeartRateChart.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

HeartRateChart::HeartRateChart(QWidget* parent)
    : QWidget(parent), maxLabel_(new QLabel(this)), subMaxLabel_(new QLabel(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    maxLabel_->setObjectName("lbMx");
    subMaxLabel_->setObjectName("lbSmx");
    reset(0, 0);
}

void HeartRateChart::reset(double subMaxBpm, double maxBpm)
{
    bars_.assign(kPoints, 0.0);
    subMax_.assign(kPoints, subMaxBpm);
    max_.assign(kPoints, maxBpm);
    maxLabel_->setText(QString::number(maxBpm));
    subMaxLabel_->setText(QString::number(subMaxBpm));
    maxLabel_->adjustSize();
    subMaxLabel_->adjustSize();
    placeLabels();
    update();
}

void HeartRateChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLabels();
}

void HeartRateChart::placeLabels()
{
    const int h = height();
    const auto topOf = [h](const QLabel* label, double bpm) {
        const int top = h - static_cast<int>(std::floor(h * (bpm - kAxisMin) / 170 + 0.5)) - 15;
        return std::clamp(top, 0, std::max(0, h - label->height()));
    };
    maxLabel_->move(2, topOf(maxLabel_, max_.front()));
    // On a low chart both rates land at its top: the submaximal one, the lower line, reads under the maximal one.
    int subMaxTop = topOf(subMaxLabel_, subMax_.front());
    if (subMaxTop < maxLabel_->geometry().bottom() + 1 && subMaxTop + subMaxLabel_->height() > maxLabel_->y())
        subMaxTop = std::min(maxLabel_->geometry().bottom() + 1, std::max(0, h - subMaxLabel_->height()));
    subMaxLabel_->move(2, subMaxTop);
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
