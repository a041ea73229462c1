/*
 * Keeps a widget's drawing as an image and copies that image to the screen. updateGraphic and a
 * resize only mark the image stale; a paint reads it through picture(), which first runs
 * drawContents again if needed. draw() leaves the image alone and runs the same drawContents on
 * the caller's painter.
 */
#include "displays/DisplayControl.h"

#include <QPainter>
#include <QPalette>
#include <QWheelEvent>

DisplayControl::DisplayControl(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the widget before a paint, so the picture and any child widgets
    // together have to cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DisplayControl::drawPicture() const
{
    // Marked first: a drawing that reads the picture's size must not start another.
    stale_ = false;
    const QSize size = pictureSizeFor(this->size());
    // The image is replaced only for a new size and is not cleared, so drawContents has to paint
    // over the old or uninitialised pixels.
    if (picture_.size() != size) picture_ = QImage(size, QImage::Format_RGB32);
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font());
    const_cast<DisplayControl*>(this)->drawContents(painter, size, 0);
}

const QImage& DisplayControl::picture() const
{
    // A hidden widget gets its resize event only when it is about to be shown, so the sizes are
    // compared here too.
    if (stale_ || picture_.size() != pictureSizeFor(size())) drawPicture();
    return picture_;
}

void DisplayControl::updateGraphic()
{
    stale_ = true;
    update();
}

void DisplayControl::draw(QPainter& painter, const QRect& area, double dotsPerInch)
{
    painter.save();
    painter.translate(area.topLeft());
    // Set after the translation, so the clip is in the area's own coordinates; intersecting keeps
    // a clip the caller already had.
    painter.setClipRect(QRect(QPoint(0, 0), area.size()), Qt::IntersectClip);
    drawContents(painter, area.size(), dotsPerInch);
    painter.restore();
}

void DisplayControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture());
    paintOverlay(painter);
}

void DisplayControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    stale_ = true;
}

int DisplayControl::wheelSteps(const QWheelEvent& event)
{
    const QPoint delta = event.angleDelta();
    wheelRemainder_ += delta.y() != 0 ? delta.y() : delta.x();
    // Division rounds towards zero and the remainder keeps its sign: a sum of -150 gives -1 step
    // and leaves -30.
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
    // Font, pen and background stay changed on the painter; a caller that needs the old ones saves
    // them first.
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
        // The dark edges come last, so they own the two corners they share with the light ones.
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    painter.restore();
}

bool DisplayControl::isChannelFlag(int channel)
{
    return channel >= 0 && channel < channelFlags;
}
