#include "displays/DisplayControl.h"

#include <QPainter>
#include <QPalette>
#include <QWheelEvent>

#include <cassert>

DisplayControl::DisplayControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DisplayControl::drawPicture()
{
    const QSize size = pictureSizeFor(this->size());
    if (picture_.size() != size) picture_ = QImage(size, QImage::Format_RGB32);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font());
    draw(painter);
}

void DisplayControl::updateGraphic()
{
    drawPicture();
    update();
}

void DisplayControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    paintOverlay(painter);
}

void DisplayControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    drawPicture();
}

int DisplayControl::wheelSteps(const QWheelEvent& event)
{
    const QPoint delta = event.angleDelta();
    wheelRemainder_ += delta.y() != 0 ? delta.y() : delta.x();
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    return steps;
}

void DisplayControl::drawTextAt(QPainter& painter, int x, int y, const QString& text)
{
    // At the baseline rather than in a rectangle: the same cell, without a text layout per call.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

void DisplayControl::setPaperLabelStyle(QPainter& painter, const QColor& text, const QColor& paper)
{
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(text);
    painter.setBackground(paper);
    painter.setBackgroundMode(Qt::OpaqueMode);
}

void DisplayControl::drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const QRect r = rect.adjusted(i, i, -i, -i);
        painter.setPen(palette.color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    painter.restore();
}

bool DisplayControl::isChannelFlag(int channel)
{
    const bool inside = channel >= 0 && channel < channelFlags;
    assert(inside);
    return inside;
}
