/*
 * Holds the view state of a scrolled ECG strip and turns setters, keys, mouse, wheel and scroll
 * bar into changes of it. Changes to the picture go through changed(), which sets the scroll bar
 * from startTime_ and span_ and marks the picture stale. The bar reports back through
 * scrollOnChange, which ignores a position that already matches, so the two don't chase each
 * other. span_ has to stay viewTime_ times widthUnit_, so code that changes either one recomputes
 * it. The signal, beat list and other sources are kept as plain pointers and must stay alive until
 * replaced.
 */
#include "displays/LinearEcgDisplay.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "displays/BeatWalk.h"
#include "platform/NumberFormat.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Signal.h"

namespace {

bool isPositive(double value)
{
    // A bad value stops a build with assertions; without them the setters simply ignore it.
    const bool positive = std::isfinite(value) && value > 0;
    assert(positive);
    return positive;
}

}  // namespace

TLinearEcgDisplay::TLinearEcgDisplay(QWidget* parent)
    : DisplayControl(parent),
      scrollBar_(new QScrollBar(Qt::Horizontal, this)),
      colors_({{"Signal", 0, true},
               {"Background", 16777215, true},
               {"Grid", 12632256, true},
               {"ClippedSignal", 255, true},
               {"BackSelect", 13684944, true},
               {"SignalSelect", 15790320, true},
               {"TimeLabel", 8421504, true},
               {"NameLabel", 8421504, true},
               {"Highlight", 15790304, true},
               {"Normal", 0, false},
               {"Ventricular", 8388736, false},
               {"Supra ventricular", 32896, false},
               {"Indeterminado", 0, false},
               {"PLabel", 255, true},
               {"QLabel", 32768, true},
               {"RLabel", 16711680, true},
               {"SLabel", 128, true},
               {"TLabel", 8388736, true}})
{
    // The array has no initialiser in the class, so the flags are indeterminate until filled here.
    visibleChannels_.fill(true);
    setFocusPolicy(Qt::ClickFocus);
    scrollBar_->setRange(0, 0);
    // The bar takes no focus, so after a click on the strip the keys keep coming to keyPressEvent.
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int position) { scrollOnChange(position); });
    changed();
}

TLinearEcgDisplay::~TLinearEcgDisplay() = default;

void TLinearEcgDisplay::setSignal(TSignal* signal)
{
    signal_ = signal;
    updateScroll();
    changed();
}

void TLinearEcgDisplay::setBeatList(TBeatList* beatList)
{
    beatList_ = beatList;
    changed();
}

void TLinearEcgDisplay::setBeatClassification(TBeatClassification* classification)
{
    classification_ = classification;
    changed();
}

void TLinearEcgDisplay::setPacemakerPulses(IPacemakerPulses* pulses)
{
    pacemakerPulses_ = pulses;
    changed();
}

void TLinearEcgDisplay::setClippingFinder(IClippingFinder* finder)
{
    clippingFinder_ = finder;
    changed();
}

void TLinearEcgDisplay::setClearedLeads(const IClearedLeads* clearedLeads)
{
    clearedLeads_ = clearedLeads;
    changed();
}

void TLinearEcgDisplay::setSelectedBeatId(int id)
{
    // An owner that hands the same id back while handling selectBeat stops here instead of
    // looping.
    if (id == selectedBeatId_) return;
    selectedBeatId_ = id;
    changed();
    selectionChanged();
}

void TLinearEcgDisplay::setStartTime(double seconds)
{
    assert(std::isfinite(seconds));
    if (!std::isfinite(seconds)) return;
    // Only the lower end is limited here. Callers pass duration() - span_, which is negative for a
    // recording shorter than the span and becomes 0.
    startTime_ = std::max(0.0, seconds);
    changed();
}

void TLinearEcgDisplay::setViewTime(double seconds)
{
    if (!isPositive(seconds)) return;
    viewTime_ = std::clamp(seconds, minViewTime, maxViewTime);
    span_ = viewTime_ * widthUnit_;
    changed();
}

bool TLinearEcgDisplay::getVisibleChannel(int channel) const
{
    return isChannelFlag(channel) && visibleChannels_[static_cast<std::size_t>(channel)];
}

void TLinearEcgDisplay::setVisibleChannel(int channel, bool visible)
{
    // The range test comes first because the index goes straight into the array.
    if (!isChannelFlag(channel) || visibleChannels_[static_cast<std::size_t>(channel)] == visible) return;
    visibleChannels_[static_cast<std::size_t>(channel)] = visible;
    changed();
}

int TLinearEcgDisplay::getVisibleChannelCount() const
{
    if (signal_ == nullptr) return 0;
    // The limit keeps the count inside the flag array when a signal has more than 16 channels.
    const int channels = std::min(signal_->getChannelCount(), channelFlags);
    return static_cast<int>(std::count(visibleChannels_.begin(), visibleChannels_.begin() + channels, true));
}

void TLinearEcgDisplay::setInterpolateMode(int mode)
{
    interpolateMode_ = mode;
    changed();
}

void TLinearEcgDisplay::setSampleMarks(bool on)
{
    sampleMarks_ = on;
    changed();
}

void TLinearEcgDisplay::setHeightUnit(double unit)
{
    if (!isPositive(unit)) return;
    heightUnit_ = unit;
    changed();
}

void TLinearEcgDisplay::setWidthUnit(double unit)
{
    if (!isPositive(unit)) return;
    widthUnit_ = unit;
    // Setting the unchanged view time again recomputes span_ with the new unit and redraws.
    setViewTime(viewTime_);
}

void TLinearEcgDisplay::setSignalStart(TDateTime start)
{
    signalStart_ = start;
    changed();
}

void TLinearEcgDisplay::setShowAnnotations(bool on)
{
    showAnnotations_ = on;
    changed();
}

void TLinearEcgDisplay::setShowCalibrator(bool on)
{
    showCalibrator_ = on;
    changed();
}

void TLinearEcgDisplay::setColorCode(std::string_view name, TColor colour)
{
    colors_.set(name, colour);
    changed();
}

void TLinearEcgDisplay::setHighlight(double from, double to)
{
    highlightFrom_ = from;
    highlightTo_ = to;
    changed();
}

double TLinearEcgDisplay::duration() const
{
    return signal_ != nullptr ? signal_->getDuration() : 0.0;
}

void TLinearEcgDisplay::updateScroll()
{
    if (signal_ == nullptr) return;
    // The bar counts tenths of a second and allows one second past the end: 60 s with a span of 10
    // gives 510, a start of 51 s.
    scrollBar_->setMaximum(duration() > span_ ? static_cast<int>((duration() - span_ + 1) * 10) : 0);
}

void TLinearEcgDisplay::changed()
{
    // In tenths of a second a span of 10 gives a single step of 10, which is 1 s, and a page step
    // of 100, the whole span.
    scrollBar_->setSingleStep(span_ <= 1 ? 1 : static_cast<int>(span_));
    scrollBar_->setPageStep(static_cast<int>(10 * span_));
    scrollBar_->setMaximum(signal_ != nullptr && duration() > span_ ? static_cast<int>((duration() - span_ + 1) * 10)
                                                                    : 0);
    // The maximum has to be set before the value, which the bar clamps to it. If clamping moves
    // the bar, scrollOnChange takes over the clamped time. The 2e9 cap keeps the conversion within
    // an int.
    scrollBar_->setValue(static_cast<int>(std::min(startTime_ * 10, 2e9)));
    updateGraphic();
}

void TLinearEcgDisplay::selectionChanged()
{
    emit selectBeat(this);
}

void TLinearEcgDisplay::scrollOnChange(int position)
{
    // Compares with the same rounding as changed(): a start of 12.34 s is position 123, so the
    // bar's echo returns here and the hundredths survive.
    if (static_cast<int>(std::min(startTime_ * 10, 2e9)) == position) return;
    startTime_ = position * 0.1;
    changed();
    emit scrollChange(this);
}

QSize TLinearEcgDisplay::pictureSizeFor(QSize controlSize) const
{
    // The minimum keeps the image valid for a tiny or empty control: at least 40 by 20 pixels once
    // the scroll bar's height is taken off.
    return {std::max(controlSize.width(), 40), std::max(controlSize.height(), 40) - scrollBarHeight};
}

void TLinearEcgDisplay::resizeEvent(QResizeEvent* event)
{
    // The bar covers the bottom rows that pictureSizeFor leaves out of the picture.
    scrollBar_->setGeometry(0, height() - scrollBarHeight, width(), scrollBarHeight);
    DisplayControl::resizeEvent(event);
}

EcgPaperScale TLinearEcgDisplay::scaleFor(QSize size, double dotsPerInch) const
{
    // The braces fill Settings by position, so the values must follow the order of its fields.
    return EcgPaperScale({size.width(), size.height(), viewTime_, widthUnit_, heightUnit_, verticalOffsetMm_,
                          getVisibleChannelCount(), dotsPerInch},
                         signal_);
}

EcgPaperScale TLinearEcgDisplay::paperScale() const
{
    return scaleFor(pictureSizeFor(size()), 0);
}

// Mouse, caliper, keys and wheel.

void TLinearEcgDisplay::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint position = event->position().toPoint();
    if (mode_ == 0) {
        caliperActive_ = true;
        // Both ends start at the press, so a click without a drag reads 0 ms and 0 mV.
        caliperStart_ = caliperEnd_ = position;
        update();
    } else if (mode_ == 1 && beatList_ != nullptr && width() > 0) {
        // Pixel to signal time: x 500 of 1000 with a span of 10 and a start of 20 is 25 s.
        const double t = position.x() * span_ / width() + startTime_;
        TBeat beat;
        if (beatList_->findBeatAt(t, beat) && beat.getId() != selectedBeatId_) selectAndNotify(beat.getId());
    }
}

void TLinearEcgDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click as this event instead, so it is passed on to act
    // as a press as well.
    mousePressEvent(event);
    emit dblClick(this);
}

void TLinearEcgDisplay::mouseMoveEvent(QMouseEvent* event)
{
    if (mode_ != 0 || !caliperActive_) return;
    caliperEnd_ = event->position().toPoint();
    update();
}

void TLinearEcgDisplay::mouseReleaseEvent(QMouseEvent*)
{
    // No repaint is asked for, so the last reading stays on screen until something else repaints
    // the control.
    if (mode_ == 0) caliperActive_ = false;
}

void TLinearEcgDisplay::paintOverlay(QPainter& painter)
{
    if (caliperActive_) drawCaliper(painter);
}

void TLinearEcgDisplay::drawCaliper(QPainter& painter)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.setFont(font());
    painter.drawLine(caliperStart_, caliperEnd_);
    // The signs put the box beyond the end point in the direction of the drag. A drag right and
    // down ending at (200, 100) gives a box from about (210, 50) to (290, 110).
    const int sx = caliperEnd_.x() >= caliperStart_.x() ? 1 : -1;
    const int sy = caliperEnd_.y() >= caliperStart_.y() ? 1 : -1;
    const QPoint a(caliperEnd_.x() + 10 * sx, caliperEnd_.y() + 10 * sy);
    const QPoint b(caliperEnd_.x() + 90 * sx, caliperEnd_.y() - 50 * sy);
    const QRect box = QRect(a, b).normalized();
    painter.drawRect(box);
    const EcgPaperScale scale = paperScale();
    // Without a signal or a usable scale the box stays empty, and the divisions below are not
    // reached with a zero scale.
    if (signal_ == nullptr || scale.span <= 0 || scale.pixelsPer10mm <= 0) return;
    const std::string separator = QLocale().decimalPoint().toStdString();
    // At 100 pixels per second 50 pixels read 500 ms; at 40 pixels per 10 mm and a height unit of
    // 1, 20 pixels read 0.5 mV.
    const double ms = std::abs(caliperEnd_.x() - caliperStart_.x()) / (scale.pixelsPerSecond * 0.001);
    const double mv = std::abs(caliperEnd_.y() - caliperStart_.y()) / (scale.pixelsPer10mm / heightUnit_);
    drawTextAt(painter, box.left() + 5, box.top() + 5,
               QString::fromStdString(numberformat::formatFloat(ms, "0.00", separator) + " ms."));
    drawTextAt(painter, box.left() + 5, box.top() + 20,
               QString::fromStdString(numberformat::formatFloat(mv, "0.00", separator) + " mV."));
}

double TLinearEcgDisplay::step() const
{
    return span_ <= 1 ? 1.0 : span_ / 10;
}

void TLinearEcgDisplay::stepForward()
{
    // The last step lands exactly on the end: with 60 s, span 10 and step 1, a start of 48 goes to
    // 49, and 49 goes to duration() - span_, which is 50.
    setStartTime(startTime_ + span_ < duration() - step() ? startTime_ + step() : duration() - span_);
}

void TLinearEcgDisplay::stepBack()
{
    setStartTime(startTime_ > step() ? startTime_ - step() : 0.0);
}

void TLinearEcgDisplay::zoom(double factor, bool keepMiddleOfSpan)
{
    // The time to hold is taken before the scale changes. With start 20, view time 10 and width
    // unit 1 it is 25; a factor of 0.75 gives a view time of 7.5 and a start of 21.25. Using the
    // clamped view time below keeps it in place at the limits too.
    const double kept = startTime_ + (keepMiddleOfSpan ? span_ : viewTime_) / 2;
    viewTime_ = std::clamp(viewTime_ * factor, minViewTime, maxViewTime);
    span_ = viewTime_ * widthUnit_;
    setStartTime(kept - (keepMiddleOfSpan ? span_ : viewTime_) / 2);
}

void TLinearEcgDisplay::selectAndNotify(int id)
{
    // The id is stored and the picture marked stale before the signal goes out, so a receiver that
    // reads either one gets the new selection.
    selectedBeatId_ = id;
    changed();
    selectionChanged();
}

void TLinearEcgDisplay::selectNeighbour(bool forward)
{
    TBeat beat;
    // Dereferences beatList_ unchecked, so callers must test beatMode() first. With no neighbour
    // the selection and the view stay as they are.
    if (!displays::neighbourValidBeat(*beatList_, selectedBeatId_, forward, beat)) return;
    selectedBeatId_ = beat.getId();
    // Scrolls just far enough to show the whole beat: one at 30 s lasting 0.8 s, with start 20 and
    // span 10, moves the start to 20.8.
    if (forward && beat.getTime() + beat.getDuration() > startTime_ + span_)
        startTime_ = beat.getTime() + beat.getDuration() - span_;
    if (!forward && beat.getTime() < startTime_) startTime_ = beat.getTime();
    startTime_ = std::max(0.0, startTime_);
    changed();
    selectionChanged();
}

// Returns whether the key was used. Called only with a signal set, as keyPressEvent checks that.
bool TLinearEcgDisplay::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (key) {
        case Qt::Key_Plus:
            if (!keypad) return false;
            // This factor of 3/4 and the 4/3 for minus undo each other, so zooming in and out
            // returns to the same view time unless a limit was hit.
            if (span_ > 1) zoom(3 * 0.25, false);
            return true;
        case Qt::Key_Minus:
            if (!keypad) return false;
            if (span_ < 60) zoom(4 * (1.0 / 3), false);
            return true;
        case Qt::Key_PageDown: {
            TBeat beat;
            // Looked up before the start moves: two spans on is the right edge of the next page,
            // so the search runs back from there. Receivers of selectBeat still see the old start
            // time.
            if (beatMode() && beatList_->findPreviousBeat(startTime_ + 2 * span_, beat)) {
                selectedBeatId_ = beat.getId();
                selectionChanged();
            }
            // Five fifths of a span, as far as the recording goes, then one redraw.
            double start = startTime_;
            // With 60 s, span 10 and start 45 the start goes 47, 49, 51 and stops, since 51 + 10
            // is past the end.
            for (int i = 0; i < 5 && start + span_ <= duration(); ++i)
                start += 0.2 * span_;
            setStartTime(start);
            return true;
        }
        case Qt::Key_PageUp: {
            TBeat beat;
            // The mirror of page down: the search runs forward from the left edge of the previous
            // page.
            if (beatMode() && beatList_->findNextBeat(startTime_ - span_, beat)) {
                selectedBeatId_ = beat.getId();
                selectionChanged();
            }
            double start = startTime_;
            for (int i = 0; i < 5 && start > 0; ++i)
                start = std::max(0.0, start - 0.2 * span_);
            setStartTime(start);
            return true;
        }
        case Qt::Key_Home:
        case Qt::Key_End: {
            const bool home = key == Qt::Key_Home;
            setStartTime(home ? 0.0 : duration() - span_);
            if (beatMode() && beatList_->getCount() > 0) {
                // Ids are indices in the beat list, so the first and last beats are 0 and the
                // count less one.
                selectedBeatId_ = home ? 0 : beatList_->getCount() - 1;
                selectionChanged();
            }
            // setStartTime ran before the selection changed, so the picture is marked stale again.
            // Both calls normally cost a single redraw.
            changed();
            return true;
        }
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The offset is added to the baselines and rows grow downwards, so a smaller offset
            // moves the traces up, 1 mm a press.
            verticalOffsetMm_ += key == Qt::Key_Up ? -1 : 1;
            changed();
            return true;
        case Qt::Key_Right:
        case Qt::Key_Left: {
            const bool forward = key == Qt::Key_Right;
            // Without a beat list the arrows scroll in either mode. In mode 1 with a list but no
            // beat selected, the key is used up without effect.
            if (mode_ == 0 || beatList_ == nullptr)
                forward ? stepForward() : stepBack();
            else if (beatMode() && selectedBeatId_ >= 0)
                selectNeighbour(forward);
            return true;
        }
        default:
            return false;
    }
}

void TLinearEcgDisplay::keyPressEvent(QKeyEvent* event)
{
    // An ignored key event goes on to the parent widget, so keys the strip has no use for still
    // work there.
    if (signal_ == nullptr || !handleKey(event->key(), event->modifiers()))
        event->ignore();
    else
        event->accept();
}

void TLinearEcgDisplay::wheelEvent(QWheelEvent* event)
{
    event->accept();
    // Read before the signal test, so part steps add up even while there is no signal.
    const int steps = wheelSteps(*event);
    if (signal_ == nullptr || steps == 0) return;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // One event can carry several steps; the span is tested again for each, so zooming stops once
    // it reaches a limit.
    for (int i = 0; i < std::abs(steps); ++i) {
        if (shift && steps > 0 && span_ > 1)
            zoom(3 * 0.25, true);
        else if (shift && steps < 0 && span_ < 60)
            zoom(4 * (1.0 / 3), true);
        else if (!shift)
            steps > 0 ? stepForward() : stepBack();
    }
    // Sent once after all the steps, even when a limit left the view unchanged.
    emit scrollChange(this);
}

void TLinearEcgDisplay::focusInEvent(QFocusEvent* event)
{
    DisplayControl::focusInEvent(event);
    // A plain update() would copy the old picture, so anything drawn according to the focus needs
    // it marked stale.
    changed();
}

void TLinearEcgDisplay::focusOutEvent(QFocusEvent* event)
{
    DisplayControl::focusOutEvent(event);
    changed();
}
