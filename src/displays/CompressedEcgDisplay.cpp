/*
 * Holds the state of a paged ECG view and turns setters, scroll bar, mouse, keys and wheel into a
 * page start, a line length and a selected beat. Page changes run through changed(), which sets
 * the scroll bar from startTime_ and lineLength_ and asks for a new picture. The bar reports back
 * to scrollOnChange(), which ignores a position that already matches the start, so the two do not
 * call each other without end. A selection stores the beat's id before selectBeat is emitted, so a
 * receiver can read it from the sender. sectionIn() maps times to pixels and mousePressEvent()
 * does the reverse.
 */
#include "displays/CompressedEcgDisplay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "displays/BeatWalk.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Signal.h"

// The drawing reads its own colours through fixedColor, so those entries are fixed; the beat class
// colours are ordinary entries, which setColorCode can remove with -1.
TCompressedEcgDisplay::TCompressedEcgDisplay(QWidget* parent)
    : DisplayControl(parent),
      scrollBar_(new QScrollBar(Qt::Vertical, this)),
      colors_({{"Signal", 0, true},
               {"Background", 16777215, true},
               {"Grid", 12632256, true},
               {"WeakSignal", 8421504, true},
               {"BackSelect", 13684944, true},
               {"SignalSelect", 15790320, true},
               {"TimeLabel", 8421504, true},
               {"NameLabel", 8421504, true},
               {"Highlight", 15790304, true},
               {"Normal", 0, false},
               {"Ventricular", 8388736, false},
               {"Supra ventricular", 32896, false},
               {"Indeterminado", 0, false}})
{
    // The two arrays have no initial value in the class, so they must be filled before changed()
    // can lead to a drawing.
    visibleChannels_.fill(true);
    channelHeights_.fill(2.0);
    setFocusPolicy(Qt::StrongFocus);
    // The bar never takes the focus, so the keys keep reaching keyPressEvent.
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    scrollBar_->setRange(0, lineCount_);
    scrollBar_->setPageStep(lineCount_);
    connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int position) { scrollOnChange(position); });
    changed();
}

// The scroll bar is a child widget, so QWidget's destructor deletes it.
TCompressedEcgDisplay::~TCompressedEcgDisplay() = default;

// With the start already 0, scrollOnChange ignores the bar's return to 0. The closing changed()
// does the refresh, for a null signal too, where updateScroll does nothing.
void TCompressedEcgDisplay::setSignal(TSignal* signal)
{
    signal_ = signal;
    startTime_ = 0;
    updateScroll();
    changed();
}

void TCompressedEcgDisplay::setBeatList(TBeatList* beatList)
{
    beatList_ = beatList;
    changed();
}

void TCompressedEcgDisplay::setBeatClassification(TBeatClassification* classification)
{
    classification_ = classification;
    changed();
}

void TCompressedEcgDisplay::setPacemakerPulses(IPacemakerPulses* pulses)
{
    pacemakerPulses_ = pulses;
    changed();
}

void TCompressedEcgDisplay::setStartTime(double seconds)
{
    if (!std::isfinite(seconds)) return;
    // The last page starts on a whole line: 125 s in lines of 10 s make 13 lines, so with 10 lines
    // a page the start is at most 30 s. A recording shorter than a page gives 0.
    const double lastPage = std::max(0.0, std::ceil(duration() / lineLength_) - lineCount_) * lineLength_;
    startTime_ = std::clamp(seconds, 0.0, lastPage);
    changed();
}

void TCompressedEcgDisplay::setLineLength(double seconds)
{
    // NaN compares false with everything, so the range test alone would let it through.
    // lineLength_ is a divisor throughout and must stay finite and above 0.
    if (!std::isfinite(seconds) || seconds < minLineLength) return;
    lineLength_ = seconds;
    updateScroll();
    changed();
}

void TCompressedEcgDisplay::setLineCount(int count)
{
    // lineHeightFor divides by the count, so it must never be 0.
    if (count <= 0) return;
    lineCount_ = count;
    updateScroll();
    changed();
}

int TCompressedEcgDisplay::scrollMaximum() const
{
    return scrollBar_->maximum();
}

bool TCompressedEcgDisplay::getVisibleChannel(int channel) const
{
    return isChannelFlag(channel) && visibleChannels_[static_cast<std::size_t>(channel)];
}

void TCompressedEcgDisplay::setVisibleChannel(int channel, bool visible)
{
    if (!isChannelFlag(channel)) return;
    visibleChannels_[static_cast<std::size_t>(channel)] = visible;
    changed();
}

// Counts only flags of channels the signal has: with all 16 flags set and a signal of 3 channels
// the result is 3.
int TCompressedEcgDisplay::getVisibleChannelCount() const
{
    if (signal_ == nullptr) return 0;
    const int channels = std::min(signal_->getChannelCount(), channelFlags);
    return static_cast<int>(std::count(visibleChannels_.begin(), visibleChannels_.begin() + channels, true));
}

double TCompressedEcgDisplay::getChannelHeight(int channel) const
{
    return isChannelFlag(channel) ? channelHeights_[static_cast<std::size_t>(channel)] : 0.0;
}

void TCompressedEcgDisplay::setChannelHeight(int channel, double height)
{
    if (!isChannelFlag(channel) || !std::isfinite(height)) return;
    channelHeights_[static_cast<std::size_t>(channel)] = height;
}

void TCompressedEcgDisplay::setSignalStart(TDateTime start)
{
    signalStart_ = start;
    changed();
}

void TCompressedEcgDisplay::setColorCode(std::string_view name, TColor colour)
{
    colors_.set(name, colour);
    changed();
}

double TCompressedEcgDisplay::duration() const
{
    return signal_ != nullptr ? signal_->getDuration() : 0.0;
}

// The division drops the remainder: a height of 405 with 10 lines gives 40 rows a line and leaves
// 5 rows unused at the bottom.
int TCompressedEcgDisplay::lineHeightFor(int pageHeight) const
{
    return pageHeight / lineCount_;
}

void TCompressedEcgDisplay::updateScroll()
{
    if (signal_ == nullptr) return;
    scrollBar_->setValue(0);
    scrollOnChange(0);
}

// Puts the bar in step with the page and requests a redraw. The maximum is the number of lines
// beyond one page, so 13 lines with 10 on a page give 3, and 0 when all fit. The limit of 1e9
// keeps the casts to int in range.
void TCompressedEcgDisplay::changed()
{
    const double lines = signal_ != nullptr ? std::ceil(duration() / lineLength_) : 0.0;
    const int whole = static_cast<int>(std::min(lines, 1e9));
    scrollBar_->setPageStep(lineCount_);
    scrollBar_->setMaximum(whole > lineCount_ ? whole - lineCount_ : 0);
    scrollBar_->setValue(static_cast<int>(std::min(std::floor(startTime_ / lineLength_), 1e9)));
    updateGraphic();
}

void TCompressedEcgDisplay::selectionChanged()
{
    emit selectBeat(this);
}

void TCompressedEcgDisplay::scrollOnChange(int position)
{
    // Compares whole lines, so a start inside a line survives the bar's own update: at 25 s with
    // lines of 10 s changed() sets the bar to 2, which matches here, and the start is not pulled
    // back to 20 s.
    if (position == static_cast<int>(std::min(std::floor(startTime_ / lineLength_), 1e9))) return;
    startTime_ = position * lineLength_;
    changed();
}

QSize TCompressedEcgDisplay::pictureSizeFor(QSize controlSize) const
{
    // The minimum of 40 leaves a picture at least 20 wide, so mousePressEvent can divide by its
    // width.
    return {std::max(controlSize.width(), 40) - scrollBarWidth, std::max(controlSize.height(), 40)};
}

void TCompressedEcgDisplay::resizeEvent(QResizeEvent* event)
{
    scrollBar_->setGeometry(width() - scrollBarWidth, 0, scrollBarWidth, height());
    DisplayControl::resizeEvent(event);
}

TCompressedEcgDisplay::Section TCompressedEcgDisplay::section2graphic(const TBeat& beat) const
{
    return sectionIn(beat, pictureSizeFor(size()));
}

// Divides the time since the page start by the line length: the whole part is the line, the
// fraction the column. With lines of 10 s, 600 columns and 40 rows, a beat from 18.75 to 21.25 s
// on a page starting at 0 gives 1.875 and 2.125, hence left 525, top 40, right 75, bottom 120. A
// beat that only touches the page's start or end comes back empty.
TCompressedEcgDisplay::Section TCompressedEcgDisplay::sectionIn(const TBeat& beat, QSize page) const
{
    Section section;
    const double t = beat.getTime();
    const double end = t + beat.getDuration();
    const int lh = lineHeightFor(page.height());
    if (end <= startTime_ || t >= startTime_ + pageTime() || lh < 1) return section;
    const int w = page.width();
    // A beat that began before the page is clipped to the page's start.
    const double e = (std::max(t, startTime_) - startTime_) / lineLength_;
    const double f = (end - startTime_) / lineLength_;
    section.left = static_cast<int>((e - std::floor(e)) * w);
    section.right = static_cast<int>((f - std::floor(f)) * w);
    section.top = static_cast<int>(std::min(e, 1e6)) * lh;
    section.bottom = (static_cast<int>(std::min(f, 1e6)) + 1) * lh;
    section.empty = false;
    return section;
}

// Mouse, keys and wheel.

void TCompressedEcgDisplay::select(const TBeat& beat)
{
    selectedBeatId_ = beat.getId();
    changed();
    selectionChanged();
}

void TCompressedEcgDisplay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QSize page = pictureSizeFor(size());
    const int lh = lineHeightFor(page.height());
    const int w = page.width();
    const QPoint point = event->position().toPoint();
    // Below the last whole line the page shows no signal, so nothing there is picked.
    if (!beatMode() || lh < 1 || point.y() >= lineCount_ * lh) return;
    const double t = (point.y() / lh + static_cast<double>(point.x()) / w) * lineLength_ + startTime_;
    TBeat beat;
    if (beatList_->findBeatAt(t, beat)) select(beat);
}

// Unlike setLineLength, this does not call updateScroll, so zooming does not send the page back to
// the first line.
void TCompressedEcgDisplay::changeLineLength(double seconds)
{
    lineLength_ = seconds;
    changed();
}

void TCompressedEcgDisplay::selectNeighbour(bool forward)
{
    TBeat beat;
    if (!displays::neighbourValidBeat(*beatList_, selectedBeatId_, forward, beat)) return;
    // The start moves by one line before select(), whose changed() then carries it to the scroll
    // bar and the picture.
    if (forward && beat.getTime() > startTime_ + pageTime()) startTime_ += lineLength_;
    if (!forward && beat.getTime() < startTime_) startTime_ = std::max(0.0, startTime_ - lineLength_);
    select(beat);
}

// Looks one line length away, shifted by half a beat towards the selected one: from a beat at 12 s
// lasting 0.8 s, with lines of 10 s, it searches forward from 21.6 s or backward from 2.4 s. Does
// nothing if the selected id no longer yields a beat.
void TCompressedEcgDisplay::selectLineNeighbour(bool down)
{
    TBeat selected;
    TBeat beat;
    if (!beatList_->getBeat(selectedBeatId_, selected)) return;
    const double t = selected.getTime();
    const double d = selected.getDuration();
    const bool found = down ? beatList_->findNextBeat(t - d / 2 + lineLength_, beat)
                            : beatList_->findPreviousBeat(t + d / 2 - lineLength_, beat);
    if (!found) return;
    if (down && beat.getTime() > startTime_ + pageTime()) startTime_ += lineLength_;
    if (!down && beat.getTime() < startTime_) startTime_ = std::max(0.0, startTime_ - lineLength_);
    select(beat);
}

// Returns whether the key was used; false lets keyPressEvent pass it on to the parent. Arrows
// count as used even without a selection.
bool TCompressedEcgDisplay::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const double page = pageTime();
    TBeat beat;
    switch (key) {
        case Qt::Key_Plus:
            if (!keypad) return false;
            if (lineLength_ > 10) changeLineLength(lineLength_ - 10);
            return true;
        case Qt::Key_Minus:
            if (!keypad) return false;
            if (lineLength_ < 30) changeLineLength(lineLength_ + 10);
            return true;
        case Qt::Key_PageDown:
            // Looked up before the page moves, since two pages after the old start is where the
            // next page ends.
            if (beatMode() && beatList_->findPreviousBeat(startTime_ + 2 * page, beat)) {
                selectedBeatId_ = beat.getId();
                selectionChanged();
            }
            // With 350 s and a page of 100 s, presses from 0 lead to 100, 200 and 250 s, where
            // setStartTime holds the last step back.
            if (duration() > page)
                setStartTime(duration() - page > startTime_ ? startTime_ + page : duration() - page);
            else
                setStartTime(0);
            return true;
        case Qt::Key_PageUp:
            if (beatMode() && beatList_->findNextBeat(startTime_ - page, beat)) {
                selectedBeatId_ = beat.getId();
                selectionChanged();
            }
            setStartTime(startTime_ > page ? startTime_ - page : 0);
            return true;
        case Qt::Key_Home:
        case Qt::Key_End: {
            const bool home = key == Qt::Key_Home;
            setStartTime(home || duration() <= page ? 0.0 : duration() - page);
            if (beatMode() && beatList_->getCount() > 0) {
                // Takes ids to be positions in the list, from 0 to the count less one.
                selectedBeatId_ = home ? 0 : beatList_->getCount() - 1;
                selectionChanged();
            }
            // setStartTime refreshed before the selection moved, so the new highlight needs
            // another refresh.
            changed();
            return true;
        }
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (beatMode() && selectedBeatId_ >= 0) selectNeighbour(key == Qt::Key_Right);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (beatMode() && selectedBeatId_ >= 0) selectLineNeighbour(key == Qt::Key_Down);
            return true;
        default:
            return false;
    }
}

void TCompressedEcgDisplay::keyPressEvent(QKeyEvent* event)
{
    if (signal_ == nullptr || !handleKey(event->key(), event->modifiers()))
        event->ignore();
    else
        event->accept();
}

void TCompressedEcgDisplay::wheelEvent(QWheelEvent* event)
{
    event->accept();
    const int steps = wheelSteps(*event);
    if (signal_ == nullptr) return;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    for (int i = 0; i < std::abs(steps); ++i) {
        // Scrolling goes through the bar, which limits the range and lands on whole lines: from a
        // start of 25 s with lines of 10 s, one step down gives 30 s and one step up 10 s.
        if (shift && steps > 0 && lineLength_ > 10)
            changeLineLength(lineLength_ - 10);
        else if (shift && steps < 0 && lineLength_ < 30)
            changeLineLength(lineLength_ + 10);
        else if (!shift)
            scrollBar_->setValue(scrollBar_->value() + (steps > 0 ? -1 : 1));
    }
}

void TCompressedEcgDisplay::focusInEvent(QFocusEvent* event)
{
    DisplayControl::focusInEvent(event);
    // The selected beat carries a focus frame only while the control has the focus, so gaining or
    // losing it changes the picture.
    changed();
}

void TCompressedEcgDisplay::focusOutEvent(QFocusEvent* event)
{
    DisplayControl::focusOutEvent(event);
    changed();
}
