#pragma once
// The ECG strip: the leads of a recording one above the other on ECG paper,
// scrolled through the recording by a scroll bar, the keys and the wheel.
// Over the traces: the grid, the beats coloured by class, clipped runs,
// pacemaker pulses, clock-time labels, lead names, the 1-mV calibrator, a
// highlighted band, the selected beat and, on request, each beat's RR and
// P to T points. In mode 0 a drag draws a caliper reading milliseconds and
// millivolts; in mode 1 a click selects a beat and the arrow and page keys
// move the selection.
//
// The control knows nothing of studies: the owner hands it a signal, a beat
// list, a classification, the pacemaker pulses and a clipping finder, none of
// them owned, and sets the scales and colours. Every setter marks the
// picture out of date unless said otherwise. Main thread only.

#include <QPoint>
#include <QRect>

#include <array>
#include <string_view>
#include <vector>

#include "displays/ClearedLeads.h"
#include "displays/ClippingFinder.h"
#include "displays/ColorTable.h"
#include "displays/DisplayControl.h"
#include "displays/EcgPaperScale.h"
#include "displays/PacemakerPulses.h"
#include "platform/DateTime.h"

class QScrollBar;
class TBeat;
class TBeatClassification;
class TBeatList;
class TSignal;

class TLinearEcgDisplay : public DisplayControl {
    Q_OBJECT

public:
    using IPacemakerPulses = ::IPacemakerPulses;
    using IClippingFinder = ::IClippingFinder;
    // 1 draws straight segments from sample to sample; any other value draws
    // each column from the cubic through the four nearest samples.
    enum TInterpolateMode { linearInterpolation = 1, cubicInterpolation = 3 };

    static constexpr int scrollBarHeight = 20;
    static constexpr double minViewTime = 1.0;
    static constexpr double maxViewTime = 60.0;

    explicit TLinearEcgDisplay(QWidget* parent = nullptr);
    ~TLinearEcgDisplay() override;

    // Null detaches: only the background and the clock-time labels are drawn.
    void setSignal(TSignal* signal);
    void setBeatList(TBeatList* beatList);
    void setBeatClassification(TBeatClassification* classification);
    void setPacemakerPulses(IPacemakerPulses* pulses);
    void setClippingFinder(IClippingFinder* finder);
    // The leads labelled as cleared over the stretch shown; null labels none.
    void setClearedLeads(const IClearedLeads* clearedLeads);

    TBeatList* beatList() const { return beatList_; }
    IPacemakerPulses* pacemakerPulses() const { return pacemakerPulses_; }
    IClippingFinder* clippingFinder() const { return clippingFinder_; }
    const IClearedLeads* clearedLeads() const { return clearedLeads_; }
    // The beat list's index of the selected beat (its id), -1 for none.
    int selectedBeatId() const { return selectedBeatId_; }
    double startTime() const { return startTime_; }
    double span() const { return span_; }
    double viewTime() const { return viewTime_; }
    double heightUnit() const { return heightUnit_; }
    double widthUnit() const { return widthUnit_; }
    double verticalOffset() const { return verticalOffsetMm_; }
    int mode() const { return mode_; }
    // 0: a drag draws the caliper; 1: a click selects a beat. Stored without redrawing.
    void setMode(int mode) { mode_ = mode; }

    // Nothing for the id already selected; else redraws and fires selectBeat.
    void setSelectedBeatId(int id);
    // Seconds of signal at the left edge, never before the recording; a time
    // that is not finite is ignored. The scroll bar may then snap it to its
    // tenth of a second.
    void setStartTime(double seconds);
    // Kept within 1..60 s; the span becomes view time × width unit.
    void setViewTime(double seconds);

    // Channels outside 0..15 read as hidden and are never set.
    bool getVisibleChannel(int channel) const;
    void setVisibleChannel(int channel, bool visible);
    // The signal's channels whose flag is set; 0 without a signal.
    int getVisibleChannelCount() const;

    void setInterpolateMode(int mode);
    void setSampleMarks(bool on);
    // 10 / (mm per mV); the units and view times that are not finite and
    // positive are ignored.
    void setHeightUnit(double unit);
    // 25 / (mm per second); keeps the view time and changes the span.
    void setWidthUnit(double unit);
    // The clock time of the first sample; 0 counts the labels from 00:00:00.
    void setSignalStart(TDateTime start);
    void setShowAnnotations(bool on);
    void setShowCalibrator(bool on);
    // A colour 0..0xFFFFFF, or -1 to remove a class entry (a drawing entry
    // goes back to its default); other values are refused.
    void setColorCode(std::string_view name, TColor colour);
    const displays::ColorTable& colorTable() const { return colors_; }
    // A band of signal time, seconds, drawn when to > from.
    void setHighlight(double from, double to);

    // Brings the scroll bar up to date and redraws.
    void changed();
    void updateScroll();
    void selectionChanged();
    // The scroll bar moved to a position (tenths of a second).
    void scrollOnChange(int position);

    // The beat's columns in the picture; all zero when it lies outside the view.
    QRect section2graphic(const TBeat& beat) const;
    // The scales the picture is drawn with now.
    EcgPaperScale paperScale() const;

signals:
    void selectBeat(TLinearEcgDisplay* sender);
    void scrollChange(TLinearEcgDisplay* sender);
    void dblClick(TLinearEcgDisplay* sender);

protected:
    void drawContents(QPainter& painter, QSize size, double dotsPerInch) override;
    QSize pictureSizeFor(QSize controlSize) const override;
    void paintOverlay(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Drawing;

    bool beatMode() const { return mode_ == 1 && beatList_ != nullptr; }
    EcgPaperScale scaleFor(QSize size, double dotsPerInch) const;
    QRect sectionIn(const TBeat& beat, const EcgPaperScale& scale) const;
    double step() const;
    double duration() const;
    // Zooms by a factor of the view time, keeping in place the time half a
    // view time (the keys) or half a span (the wheel) after the start.
    void zoom(double factor, bool keepMiddleOfSpan);
    void stepForward();
    void stepBack();
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void selectNeighbour(bool forward);
    void selectAndNotify(int id);
    void drawCaliper(QPainter& painter);

    TSignal* signal_ = nullptr;
    TBeatList* beatList_ = nullptr;
    TBeatClassification* classification_ = nullptr;
    IPacemakerPulses* pacemakerPulses_ = nullptr;
    IClippingFinder* clippingFinder_ = nullptr;
    const IClearedLeads* clearedLeads_ = nullptr;
    int selectedBeatId_ = -1;
    double startTime_ = 0.0;
    double span_ = 10.0;
    std::array<bool, channelFlags> visibleChannels_;
    double verticalOffsetMm_ = 0.0;
    QScrollBar* scrollBar_;
    int interpolateMode_ = linearInterpolation;
    bool sampleMarks_ = false;
    double heightUnit_ = 1.0;
    double widthUnit_ = 1.0;
    double viewTime_ = 10.0;
    int mode_ = 0;
    TDateTime signalStart_ = 0;
    bool showAnnotations_ = true;
    bool showCalibrator_ = true;
    bool caliperActive_ = false;
    QPoint caliperStart_;
    QPoint caliperEnd_;
    displays::ColorTable colors_;
    double highlightFrom_ = 0.0;
    double highlightTo_ = 0.0;
};
