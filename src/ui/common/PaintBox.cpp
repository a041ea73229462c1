/*
 * Stores the picture and schedules a repaint, which copies it.
 */
#include "ui/common/PaintBox.h"

#include <QPainter>
#include <utility>

PaintBox::PaintBox(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(name);
    // Qt no longer erases the background, so paintEvent must fill the whole box before drawing a
    // picture that may be smaller.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::setPicture(QImage picture)
{
    picture_ = std::move(picture);
    update();
}

void PaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawImage(0, 0, picture_);
}

void PaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit resized();
}
