/*
 * Holds the settings of the sweep monitor and decides when its picture is out of date. Apart from
 * the ST levels, which wait for whichever redraw comes next, an accepted change is stored in a
 * member and goes through changed(), which empties the cached grid and asks for a redraw;
 * drawContents then reads the members afresh. The signal, averager, pulses, finder and cleared
 * leads are held as bare pointers and not deleted here, so the owner must detach each with null
 * before destroying it.
 */
#include "displays/SignalMonitorDisplay.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "signal/core/Signal.h"

namespace {

bool isPositive(double value)
{
    return std::isfinite(value) && value > 0;
}

}  // namespace

TSignalMonitorDisplay::TSignalMonitorDisplay(QWidget* parent)
    : DisplayControl(parent),
      colors_({{"Signal", 0, true},
               {"Background", 16777215, true},
               {"Grid", 12632256, true},
               {"WeakSignal", 8421504, true},
               {"ClippedSignal", 255, true},
               {"BackSelect", 13684944, true},
               {"SignalSelect", 15790320, true},
               {"TimeLabel", 8421504, true},
               {"NameLabel", 8421504, true},
               {"Normal", 0, false},
               {"Ventricular", 8388736, false},
               {"Supra ventricular", 32896, false},
               {"Indeterminado", 0, false}})
{
    // The array has no initialiser in the class, so it must be filled before a picture reads it.
    visibleChannels_.fill(true);
    setFocusPolicy(Qt::ClickFocus);
    changed();
}

TSignalMonitorDisplay::~TSignalMonitorDisplay() = default;

void TSignalMonitorDisplay::changed()
{
    // An empty image never matches the picture's size, so drawGrid builds it again. This is how a
    // new colour reaches the grid: drawGrid compares size and spacing, but not the colours already
    // painted into the image.
    gridPicture_ = QImage();
    updateGraphic();
}

void TSignalMonitorDisplay::setSignal(TSignal* signal)
{
    signal_ = signal;
    changed();
}

void TSignalMonitorDisplay::setAverage(TBeatAverager* averager)
{
    averager_ = averager;
    changed();
}

void TSignalMonitorDisplay::setVisibleAverage(bool visible)
{
    visibleAverage_ = visible;
    changed();
}

void TSignalMonitorDisplay::setPacemakerPulses(IPacemakerPulses* pulses)
{
    pacemakerPulses_ = pulses;
    changed();
}

void TSignalMonitorDisplay::setClippingFinder(IClippingFinder* finder)
{
    clippingFinder_ = finder;
    changed();
}

void TSignalMonitorDisplay::setClearedLeads(const IClearedLeads* clearedLeads)
{
    clearedLeads_ = clearedLeads;
    changed();
}

void TSignalMonitorDisplay::setStartTime(double seconds)
{
    if (!std::isfinite(seconds)) return;
    startTime_ = seconds;
    changed();
}

void TSignalMonitorDisplay::setViewTime(double seconds)
{
    if (!std::isfinite(seconds)) return;
    // NaN would pass through std::clamp, so the finite test comes first. With a width unit of 0.5,
    // a request for 90 s is kept as 60 s and gives a span of 30 s.
    viewTime_ = std::clamp(seconds, minViewTime, maxViewTime);
    span_ = viewTime_ * widthUnit_;
    changed();
}

bool TSignalMonitorDisplay::getVisibleChannel(int channel) const
{
    return isChannelFlag(channel) && visibleChannels_[static_cast<std::size_t>(channel)];
}

void TSignalMonitorDisplay::setVisibleChannel(int channel, bool visible)
{
    if (!isChannelFlag(channel) || visibleChannels_[static_cast<std::size_t>(channel)] == visible) return;
    visibleChannels_[static_cast<std::size_t>(channel)] = visible;
    changed();
}

int TSignalMonitorDisplay::getVisibleChannelCount() const
{
    if (signal_ == nullptr) return 0;
    // A signal may have more channels than there are flags; without the upper limit the count
    // would run past the array.
    const int channels = std::clamp(signal_->getChannelCount(), 0, channelFlags);
    return static_cast<int>(std::count(visibleChannels_.begin(), visibleChannels_.begin() + channels, true));
}

void TSignalMonitorDisplay::setSampleMarks(bool on)
{
    sampleMarks_ = on;
    changed();
}

void TSignalMonitorDisplay::setHeightUnit(double unit)
{
    if (!isPositive(unit)) return;
    heightUnit_ = unit;
    changed();
}

void TSignalMonitorDisplay::setWidthUnit(double unit)
{
    if (!isPositive(unit)) return;
    widthUnit_ = unit;
    // Does the redraw too, through changed(), so it must come after the unit is stored.
    setViewTime(viewTime_);
}

void TSignalMonitorDisplay::setSignalStart(TDateTime start)
{
    signalStart_ = start;
    changed();
}

void TSignalMonitorDisplay::setShowAnnotations(bool on)
{
    showAnnotations_ = on;
    changed();
}

void TSignalMonitorDisplay::setColorCode(std::string_view name, TColor colour)
{
    colors_.set(name, colour);
    changed();
}

double TSignalMonitorDisplay::getSTLevel(int channel) const
{
    return isChannelFlag(channel) ? stLevels_[static_cast<std::size_t>(channel)] : 0.0;
}

void TSignalMonitorDisplay::setSTLevel(int channel, double level)
{
    if (isChannelFlag(channel)) stLevels_[static_cast<std::size_t>(channel)] = level;
}

QSize TSignalMonitorDisplay::pictureSizeFor(QSize controlSize) const
{
    // Each side grows on its own: 100 x 10 becomes 100 x 40. Drawing compares against this size to
    // recognise the control's own picture.
    return controlSize.expandedTo(QSize(minPictureSide, minPictureSide));
}

void TSignalMonitorDisplay::resizeEvent(QResizeEvent* event)
{
    gridPicture_ = QImage();
    DisplayControl::resizeEvent(event);
    update();
}

void TSignalMonitorDisplay::mousePressEvent(QMouseEvent* event)
{
    DisplayControl::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
}

void TSignalMonitorDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
    DisplayControl::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit dblClick(this);
}

void TSignalMonitorDisplay::focusInEvent(QFocusEvent* event)
{
    DisplayControl::focusInEvent(event);
    changed();
}

void TSignalMonitorDisplay::focusOutEvent(QFocusEvent* event)
{
    DisplayControl::focusOutEvent(event);
    changed();
}
