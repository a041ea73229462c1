#pragma once
// The sweep monitor of the live window: the newest page of a growing signal
// drawn as a bedside monitor draws it. The trace of the current page grows
// from the left up to a vertical sweep line at the newest sample, and right
// of it the end of the previous page still shows. An optional strip on the
// left shows each lead's current averaged beat with its ST level. Clipped
// samples take their own colour and pacemaker pulses are marked by short
// vertical bars.
//
// The owner hands it a signal, an averager, the pacemaker pulses and a
// clipping finder, none of them owned, and calls updateGraphic after every
// block of samples; that redraw copies a cached grid instead of drawing it
// again. Every setter marks the picture out of date unless said otherwise. Without a
// signal the picture is the background colour, so a detached monitor never
// shows a stale trace. Main thread only.

#include <array>
#include <string_view>

#include "displays/ClearedLeads.h"
#include "displays/ClippingFinder.h"
#include "displays/ColorTable.h"
#include "displays/DisplayControl.h"
#include "displays/PacemakerPulses.h"
#include "platform/DateTime.h"

class TBeatAverager;
class TSignal;

class TSignalMonitorDisplay : public DisplayControl {
    Q_OBJECT

public:
    using IPacemakerPulses = ::IPacemakerPulses;
    using IClippingFinder = ::IClippingFinder;

    static constexpr double minViewTime = 2.0;
    static constexpr double maxViewTime = 60.0;
    // The smallest picture side, whatever the control's size.
    static constexpr int minPictureSide = 40;

    explicit TSignalMonitorDisplay(QWidget* parent = nullptr);
    ~TSignalMonitorDisplay() override;

    TSignal* signal() const { return signal_; }
    bool visibleAverage() const { return visibleAverage_; }
    IPacemakerPulses* pacemakerPulses() const { return pacemakerPulses_; }
    IClippingFinder* clippingFinder() const { return clippingFinder_; }
    const IClearedLeads* clearedLeads() const { return clearedLeads_; }
    double widthUnit() const { return widthUnit_; }
    double heightUnit() const { return heightUnit_; }
    // The averaged-beat strip's width and the trace's in the picture.
    int averageStripWidth() const
    {
        picture();
        return averageStripWidth_;
    }
    int signalAreaWidth() const
    {
        picture();
        return signalAreaWidth_;
    }

    // Redraws, building the grid again.
    void changed();

    // Null detaches.
    void setSignal(TSignal* signal);
    void setAverage(TBeatAverager* averager);
    void setVisibleAverage(bool visible);
    void setPacemakerPulses(IPacemakerPulses* pulses);
    void setClippingFinder(IClippingFinder* finder);
    // The leads labelled as cleared over the page drawn; null labels none.
    void setClearedLeads(const IClearedLeads* clearedLeads);
    // Stored only; a time that is not finite is ignored.
    void setStartTime(double seconds);

    // Kept within 2..60 s; the effective span becomes view time × width unit.
    // A value that is not finite is ignored.
    void setViewTime(double seconds);
    // The effective span, seconds across the whole width.
    double getViewTime() const { return span_; }

    // Channels outside 0..15 read as hidden and are never set.
    bool getVisibleChannel(int channel) const;
    // Redraws only when the flag changes.
    void setVisibleChannel(int channel, bool visible);
    // The signal's channels whose flag is set; 0 without a signal.
    int getVisibleChannelCount() const;

    void setSampleMarks(bool on);
    // 10 / (mm per mV); the units that are not finite and positive are ignored.
    void setHeightUnit(double unit);
    // 25 / (mm per second); applies the view time again, so the span follows.
    void setWidthUnit(double unit);
    // Stored only.
    void setSignalStart(TDateTime start);
    void setShowAnnotations(bool on);
    // A colour 0..0xFFFFFF, or -1 to remove a class entry (a drawing entry
    // goes back to its default); other values are refused.
    void setColorCode(std::string_view name, TColor colour);
    const displays::ColorTable& colorTable() const { return colors_; }

    // The ST level (mm) written in the strip for a channel; 0 outside 0..15.
    double getSTLevel(int channel) const;
    // Stored without redrawing: the next block's redraw shows it.
    void setSTLevel(int channel, double level);

signals:
    // A left double click, on which the live window marks an event.
    void dblClick(TSignalMonitorDisplay* sender);

protected:
    void drawContents(QPainter& painter, QSize size, double dotsPerInch) override;
    QSize pictureSizeFor(QSize controlSize) const override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Drawing;

    TSignal* signal_ = nullptr;
    TBeatAverager* averager_ = nullptr;
    bool visibleAverage_ = false;
    int averageStripWidth_ = 0;
    int signalAreaWidth_ = 0;
    IPacemakerPulses* pacemakerPulses_ = nullptr;
    IClippingFinder* clippingFinder_ = nullptr;
    const IClearedLeads* clearedLeads_ = nullptr;
    double startTime_ = 0.0;
    double span_ = 5.0;
    std::array<bool, channelFlags> visibleChannels_;
    // The background with the grid, built again only when emptied or when
    // the picture's size or the grid's spacing changes.
    QImage gridPicture_;
    double gridSpacing_ = 0;
    bool sampleMarks_ = false;
    double heightUnit_ = 1.0;
    double widthUnit_ = 1.0;
    double viewTime_ = 5.0;
    TDateTime signalStart_ = 0;
    bool showAnnotations_ = true;
    displays::ColorTable colors_;
    std::array<double, channelFlags> stLevels_{};
};
