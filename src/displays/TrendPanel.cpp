/*
 * Keeps the limits, steps, selection and drag state behind a trend picture and draws its scales
 * and cursor. The limit setters only store; updateGraphic has the paint box call the subclass's
 * draw, which must call clearAndCheckScales before anything that uses xOf, yOf or the label sizes.
 * Mouse events reach the child box and are handed back to the panel: a press outside the plot
 * starts a drag, and a release inside it selects a sample. Drags, zoom keys and selections change
 * the state first and redraw afterwards.
 */
#include "displays/TrendPanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/NumberFormat.h"

namespace {

constexpr double secondsPerDay = 86400;
// The alpha byte is left out because QColor::fromRgb ignores it and gives an opaque colour.
constexpr QRgb gridLineColour = 0xD0D0D0;

// Testing the difference also rejects two finite ends whose distance overflows, such as -1e308 and
// 1e308.
bool isSpan(double from, double to)
{
    return std::isfinite(to - from) && to - from > 0;
}

}  // namespace

// The panel's child that shows the picture and hands the mouse to the panel.
class TrendPanel::PaintBox final : public DisplayControl {
public:
    // The panel is also the Qt parent and deletes this box, so the box needs no delete in the
    // panel's destructor.
    explicit PaintBox(TrendPanel& panel) : DisplayControl(&panel), panel_(panel) { setObjectName("PaintBox"); }

protected:
    void drawContents(QPainter& painter, QSize, double) override { panel_.draw(painter); }
    void mousePressEvent(QMouseEvent* event) override { panel_.paintBoxMouseDown(event); }
    void mouseMoveEvent(QMouseEvent* event) override { panel_.paintBoxMouseMove(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { panel_.paintBoxMouseUp(event); }
    void mouseDoubleClickEvent(QMouseEvent*) override { emit panel_.dblClick(&panel_); }

private:
    TrendPanel& panel_;
};

TrendPanel::TrendPanel(QWidget* parent) : QFrame(parent), paintBox_(new PaintBox(*this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFocusPolicy(Qt::ClickFocus);
    resize(300, 200);
}

TrendPanel::~TrendPanel() = default;

const QImage& TrendPanel::picture() const
{
    return paintBox_->picture();
}

QWidget* TrendPanel::paintBox() const
{
    return paintBox_;
}

// Takes both limits or neither, so one bad value cannot split the pair. A reversed pair is stored
// and only caught when drawing.
void TrendPanel::setTimeLimits(TDateTime from, TDateTime to)
{
    if (!std::isfinite(from) || !std::isfinite(to)) return;
    from_ = from;
    to_ = to;
}

void TrendPanel::setValueLimits(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max)) return;
    min_ = min;
    max_ = max;
}

void TrendPanel::setScaleInterval(TDateTime timeStep, double valueStep)
{
    if (!std::isfinite(timeStep) || !std::isfinite(valueStep)) return;
    timeStep_ = timeStep;
    valueStep_ = valueStep;
}

void TrendPanel::setTitle(const std::string& title)
{
    if (title == title_) return;
    title_ = title;
    // The title is painted by the panel itself, outside the picture, so the picture need not be
    // redrawn.
    update();
}

void TrendPanel::setColor(TColor colour)
{
    if (colour == colour_) return;
    colour_ = colour;
    updateGraphic();
}

TDateTime TrendPanel::startTime() const
{
    return sampleCount() > 0 ? sampleTime(0) : 0;
}

TDateTime TrendPanel::endTime() const
{
    const int n = sampleCount();
    return n > 0 ? sampleTime(n - 1) : 0;
}

// Scans all samples and keeps the nearest usable one; with samples at 1 and 3, asking for 2
// selects 3, since an equal distance replaces the earlier find. The sample's own time is stored,
// not the time asked for. When no sample qualifies, the old selection stays.
void TrendPanel::setSelectedTime(TDateTime time)
{
    const int n = sampleCount();
    if (n <= 0 || !std::isfinite(time) || (hasSelection_ && time == selectedTime_)) return;
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < n; ++i) {
        const double distance = std::fabs(time - sampleTime(i));
        if (std::isfinite(distance) && (best < 0 || distance <= bestDistance) && hasFiniteValues(i)) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0) return;
    selectedTime_ = sampleTime(best);
    hasSelection_ = true;
    // The value is stored before the redraw because the cursor's label shows it, and the signal
    // comes last so that receivers find the new state.
    storeSelectedValues(best);
    updateGraphic();
    emit selectTime(this);
}

void TrendPanel::forgetSelection()
{
    selectedTime_ = 0;
    hasSelection_ = false;
}

void TrendPanel::updateGraphic()
{
    paintBox_->updateGraphic();
    // At once: the scales' steps come from the drawing, and owners read them right after.
    paintBox_->picture();
}

// Built from two corner points, so right and bottom are edges one past the last plot pixel. A 300
// by 200 picture gives left 30, right 300 and bottom 180; the plot's width is right minus left,
// 270, whereas width() would say 271.
QRect TrendPanel::plotRect() const
{
    const QSize size = picture().size();
    return QRect(QPoint(valueAxisWidth, 0), QPoint(size.width(), size.height() - timeAxisHeight));
}

// The mapping is set even when the result is false, because drawSelection may still need xOf with
// a good time span and an empty value range. With a bottom of 180 and limits -1 and 1, sy is -90
// and the value 0 lands at 180 + trunc(-89.5) = 91.
bool TrendPanel::clearAndCheckScales(QPainter& painter)
{
    const QSize size = picture().size();
    painter.fillRect(0, 0, size.width(), size.height(), Qt::white);
    const QRect plot = plotRect();
    // The plot rectangle's right and bottom are its edges, as the mapping counts them.
    mapping_ = {static_cast<double>(plot.left()), static_cast<double>(plot.bottom()),
                (plot.right() - plot.left()) / (to_ - from_), (plot.top() - plot.bottom()) / (max_ - min_)};
    return isSpan(from_, to_) && isSpan(min_, max_) && plot.right() > plot.left() && plot.bottom() > plot.top();
}

QFont TrendPanel::labelFont() const
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

// Draws every second pixel line, each a little darker towards the plot: the value axis goes from
// 253 at x = 0 down to 225 at x = 28.
void TrendPanel::drawShadings(QPainter& painter) const
{
    const QRect plot = plotRect();
    const int height = picture().height();
    const int width = picture().width();
    int shade = 0xFD;
    for (int x = 0; x < valueAxisWidth; x += 2, shade -= 2) {
        painter.setPen(QColor(shade, shade, shade));
        painter.drawLine(x, 0, x, plot.bottom() - 1);
    }
    shade = 0xFD;
    for (int y = height; y > height - timeAxisHeight; y -= 2, shade -= 2) {
        painter.setPen(QColor(shade, shade, shade));
        painter.drawLine(plot.left(), y, width - 1, y);
    }
}

// sy is negative, hence the minus: a label cell of 18 pixels at sy = -90 covers 0.2. Needs the
// mapping of the current drawing.
double TrendPanel::labelHeightInValues() const
{
    return (QFontMetrics(labelFont()).height() + 3) / -mapping_.sy;
}

std::string TrendPanel::formatValue(double value) const
{
    return numberformat::formatFloat(value, numberFormat_, QLocale().decimalPoint().toStdString());
}

void TrendPanel::drawValueLabels(QPainter& painter, double step) const
{
    if (!std::isfinite(step) || step <= 0) return;
    const QRect plot = plotRect();
    const int h = QFontMetrics(labelFont()).height() + 3;
    // The smallest whole multiple of step that exceeds a label's height: a height of 0.45 and a
    // step of 0.2 give 0.6.
    const double labelStep = (std::floor(labelHeightInValues() / step) + 1) * step;
    if (!std::isfinite(labelStep) || labelStep <= 0) return;
    // Starts at the first multiple not below the minimum: with -1 and 0.6, floor gives -1.2, which
    // is raised to -0.6.
    double v = std::floor(min_ / labelStep) * labelStep;
    if (v < min_) v += labelStep;
    painter.setFont(labelFont());
    painter.setBrush(Qt::NoBrush);
    // Larger values lie higher, so y must shrink on each pass. The loop also stops when y stands
    // still, as it does once coordinates saturate or the step is lost in rounding; without that it
    // might not end.
    for (int y = yOf(v), previous = y + 1; y > 0 && y < previous; previous = y, v += labelStep, y = yOf(v)) {
        painter.setPen(QColor::fromRgb(gridLineColour));
        painter.drawLine(plot.left() - 10, y, plot.right(), y);
        painter.setPen(Qt::black);
        // A label whose cell would be cut by the picture's top is left out; its line stays.
        if (y - h / 2 >= 0) DisplayControl::drawTextAt(painter, 0, y - h / 2, QString::fromStdString(formatValue(v)));
    }
}

void TrendPanel::drawTimeLabels(QPainter& painter)
{
    const QRect plot = plotRect();
    const QFontMetrics metrics(labelFont());
    const int h = metrics.height() + 3;
    const int w = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 10;
    const double sx = mapping_.sx;
    const double covered = (w + 10) * secondsPerDay / sx;
    static constexpr std::array<double, 8> steps = {1, 5, 10, 30, 60, 300, 600, 1800};
    const auto found = std::find_if(steps.begin(), steps.end(), [&](double s) { return s >= covered; });
    // Takes the first listed step wide enough for a label, else an hour, and labelStep then widens
    // it by whole multiples. At 270 pixels a day and w = 60, an hour is 11.25 pixels, so labels
    // stand 6 hours apart.
    timeStep_ = (found == steps.end() ? 3600 : *found) / secondsPerDay;
    const double labelStep = (std::floor(w / (sx * timeStep_)) + 1) * timeStep_;
    if (!std::isfinite(labelStep) || labelStep <= 0) return;
    double t = std::floor(from_ / labelStep) * labelStep;
    if (t < from_) t += labelStep;
    const int right = picture().width();
    const int bottom = picture().height();
    painter.setFont(labelFont());
    for (int x = xOf(t), previous = x - 1; x < right && x > previous; previous = x, t += labelStep, x = xOf(t)) {
        painter.setPen(QColor::fromRgb(gridLineColour));
        painter.drawLine(x, plot.top(), x, plot.bottom() + 10);
        painter.setPen(Qt::black);
        DisplayControl::drawTextAt(painter, x - w / 2, bottom - h, QString::fromStdString(timeOfDayText(t)));
    }
}

void TrendPanel::drawSelection(QPainter& painter) const
{
    if (!hasSelection_ || !isSpan(from_, to_) || !(selectedTime_ >= from_ && selectedTime_ <= to_)) return;
    const QRect plot = plotRect();
    const int x = xOf(selectedTime_);
    painter.save();
    // Exclusive-or keeps the cursor visible on light and dark alike: 0xC0 over white gives 0x3F,
    // over black 0xC0. The restore below keeps this mode away from the label.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    painter.drawLine(x, plot.top(), x, plot.bottom() - 1);
    painter.restore();
    painter.save();
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(Qt::OpaqueMode);
    const std::string label = timeOfDayText(selectedTime_) + " -> " + selectedValuesText();
    DisplayControl::drawTextAt(painter, x + 5, plot.top(), QString::fromStdString(label));
    painter.restore();
}

// Equal lo and hi still leave a range two steps wide, so flat data can be drawn when the step is
// positive.
void TrendPanel::setValueLimitsFrom(double lo, double hi)
{
    min_ = lo - valueStep_;
    max_ = hi + valueStep_;
}

void TrendPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    DisplayControl::drawTextAt(painter, 5, 2, QString::fromStdString(title_));
}

void TrendPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int k = 2 * lineWidth();
    const int width = std::max(this->width(), 50);
    const int height = std::max(this->height(), 50);
    // With a line width of 1, a 300 by 200 panel gives the box x 4, y 20, width 292 and height
    // 175. The floor of 50 above keeps the size positive for tiny panels.
    paintBox_->setGeometry(k + 2, titleHeight, width - 2 * (k + 2), height - 25);
}

void TrendPanel::keyPressEvent(QKeyEvent* event)
{
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    if (keypad && event->key() == Qt::Key_Plus)
        zoomTime(0.75);
    else if (keypad && event->key() == Qt::Key_Minus)
        zoomTime(1.5);
    else
        QFrame::keyPressEvent(event);
}

void TrendPanel::zoomTime(double factor)
{
    double span = to_ - from_;
    // The limits of one second and ten days are tested before scaling, so a step may pass them: 9
    // days still becomes 13.5.
    if (factor < 1 ? !(span > 1 / secondsPerDay) : !(span < 10)) return;
    // A selected sample becomes the centre even when it lies outside the span, which brings it
    // into view.
    const TDateTime centre = hasSelection_ && selectedTime_ > 0 ? selectedTime_ : (from_ + to_) / 2;
    span *= factor;
    from_ = centre - span / 2;
    to_ = centre + span / 2;
    updateGraphic();
}

void TrendPanel::paintBoxMouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // The click lands on the child box, but the zoom keys are handled by the panel, so the panel
    // takes the focus.
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const QRect plot = plotRect();
    if (at.x() >= plot.left() && at.x() <= plot.right() && at.y() >= plot.top() && at.y() <= plot.bottom()) return;
    lastMouse_ = at;
    // The mode is fixed at the press; changing the interaction during a drag takes effect with the
    // next one.
    panning_ = interaction_ == giPan;
    zooming_ = !panning_;
}

void TrendPanel::paintBoxMouseMove(QMouseEvent* event)
{
    if (!panning_ && !zooming_) return;
    const QPoint at = event->position().toPoint();
    // Movement counts as a share of the whole box, not of the plot. Dragging right by a tenth with
    // a span of 10 gives dt = 1: panning moves both ends back by 1, zooming moves each inwards by
    // 1 and leaves 8.
    const double dt = (to_ - from_) * (at.x() - lastMouse_.x()) / std::max(paintBox_->width(), 1);
    const double dv = -(max_ - min_) * (at.y() - lastMouse_.y()) / std::max(paintBox_->height(), 1);
    if (panning_) {
        from_ -= dt;
        to_ -= dt;
        min_ -= dv;
        max_ -= dv;
    } else {
        from_ += dt;
        to_ -= dt;
        min_ += dv;
        max_ -= dv;
    }
    // Each move is measured from the one before, against limits that move has already changed.
    lastMouse_ = at;
    updateGraphic();
}

void TrendPanel::paintBoxMouseUp(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    panning_ = false;
    zooming_ = false;
    paintBoxClick(event->position().toPoint());
}

void TrendPanel::paintBoxClick(QPoint at)
{
    const QRect plot = plotRect();
    // Excluding the edges also ensures a plot with some width, so the division below cannot be by
    // zero.
    if (at.x() <= plot.left() || at.x() >= plot.right() || at.y() <= plot.top() || at.y() >= plot.bottom()) return;
    setSelectedTime(from_ + (at.x() - plot.left()) * (to_ - from_) / (plot.right() - plot.left()));
}
