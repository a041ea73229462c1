#pragma once
// What the two trend controls share: a panel with a title above a paint box
// that shows the picture; the time and value limits and the mapping of a
// time and a value to the picture's pixels; the shaded scales with their
// labels; the selection of the sample nearest to a time and its cursor; a
// drag on the scales that pans or zooms; and the numpad keys that zoom the
// time span.
//
// Times are TDateTime days. The owner's data source is read through the
// sample hooks the controls implement; the panel never owns it. Limits and
// steps that are not finite are ignored; a span or range that is not finite
// and positive draws a white picture without scales. No cursor is drawn
// until a sample has been selected. Main thread only.

#include <QFrame>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <string>

#include "displays/ColorTable.h"
#include "displays/DisplayControl.h"
#include "platform/DateTime.h"

class TrendPanel : public QFrame {
    Q_OBJECT

public:
    enum TGraphInteraction { giPan = 0, giZoom = 1 };

    // The panel's margins around the paint box and the scales' sizes.
    static constexpr int titleHeight = 20;
    static constexpr int valueAxisWidth = 30;
    static constexpr int timeAxisHeight = 20;
    // Coordinates saturate here, however far the limits were driven.
    static constexpr int maxCoordinate = 1 << 20;

    explicit TrendPanel(QWidget* parent = nullptr);
    ~TrendPanel() override;

    // The paint box's picture and the paint box itself (mouse input goes there).
    const QImage& picture() const;
    QWidget* paintBox() const;

    // A drag on the scales pans with giPan, and zooms with any other value. No redraw.
    void setInteraction(int interaction) { interaction_ = interaction; }
    int interaction() const { return interaction_; }
    // None of these redraws.
    void setTimeLimits(TDateTime from, TDateTime to);
    void setValueLimits(double min, double max);
    void setScaleInterval(TDateTime timeStep, double valueStep);
    void setNumberFormat(const std::string& format) { numberFormat_ = format; }
    // Repaints the panel when the title differs.
    void setTitle(const std::string& title);
    // Redraws when the colour differs.
    void setColor(TColor colour);
    void clear() {}

    TDateTime fromTime() const { return from_; }
    TDateTime toTime() const { return to_; }
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    TDateTime timeStep() const { return timeStep_; }
    double valueStep() const { return valueStep_; }
    const std::string& title() const { return title_; }
    const std::string& numberFormat() const { return numberFormat_; }

    // The first and last sample's times; 0 without a source or samples.
    TDateTime startTime() const;
    TDateTime endTime() const;

    // The nearest sample whose time and values are finite, the later of equally near ones;
    // redraws, then fires selectTime. Nothing without samples or for the
    // time already selected.
    void setSelectedTime(TDateTime time);
    // The time of the selected sample; 0 while none is selected.
    TDateTime selectedTime() const { return selectedTime_; }
    bool hasSelection() const { return hasSelection_; }

    // Draws the picture and shows it, with or without a parent.
    void updateGraphic();
    // Paints the whole picture from the control's state, at the picture's size.
    virtual void draw(QPainter& painter) = 0;

signals:
    void selectTime(TrendPanel* sender);
    void dblClick(TrendPanel* sender);

protected:
    // The owner's samples, read through the control's source: 0 without one.
    virtual int sampleCount() const = 0;
    virtual TDateTime sampleTime(int i) const = 0;
    // Whether the sample's values are all finite.
    virtual bool hasFiniteValues(int i) const = 0;
    // Stores the selected sample's values.
    virtual void storeSelectedValues(int i) = 0;
    // The selection label's part after " -> ".
    virtual std::string selectedValuesText() const = 0;

    // The pixel rectangles of a picture: plot, time axis and value axis.
    QRect plotRect() const;
    // False, after painting the picture white, when there is nothing to
    // scale: an empty or reversed span or range, or an empty plot. Else
    // fixes the mapping for this drawing.
    bool clearAndCheckScales(QPainter& painter);
    // The mapping of the drawing under way: x = left + trunc((t - from) ×
    // sx + 0.5), y = bottom + trunc((v - min) × sy + 0.5), saturated.
    int xOf(TDateTime t) const { return saturated(mapping_.left + std::trunc((t - from_) * mapping_.sx + 0.5)); }
    int yOf(double v) const { return saturated(mapping_.bottom + std::trunc((v - min_) * mapping_.sy + 0.5)); }
    // The shadings of both scales.
    void drawShadings(QPainter& painter) const;
    // The value labels on whole multiples of step, as few as keep them apart;
    // the grid lines across the plot.
    void drawValueLabels(QPainter& painter, double step) const;
    // Chooses the time step and writes the clock-time labels.
    void drawTimeLabels(QPainter& painter);
    // The raw value step: the values one label's height covers.
    double labelHeightInValues() const;
    // The cursor and its label, when a sample is selected within the span.
    void drawSelection(QPainter& painter) const;
    std::string formatValue(double value) const;

    QColor trendColour() const { return displays::toQColor(colour_); }
    void setValueStep(double step) { valueStep_ = step; }
    void setValueLimitsFrom(double lo, double hi);
    // Forgets the selection (a new source).
    void forgetSelection();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class PaintBox;
    friend class PaintBox;

    struct Mapping {
        double left = 0;
        double bottom = 0;
        double sx = 0;  // pixels a day
        double sy = 0;  // pixels a unit, negative
    };

    static int saturated(double pixels)
    {
        if (std::isnan(pixels)) return 0;
        return static_cast<int>(std::clamp(pixels, -1.0 * maxCoordinate, 1.0 * maxCoordinate));
    }
    QFont labelFont() const;
    void paintBoxMouseDown(QMouseEvent* event);
    void paintBoxMouseMove(QMouseEvent* event);
    void paintBoxMouseUp(QMouseEvent* event);
    void paintBoxClick(QPoint at);
    void zoomTime(double factor);

    PaintBox* paintBox_;
    TDateTime from_ = 0;
    TDateTime to_ = 0;
    double min_ = -1.0;
    double max_ = 1.0;
    TDateTime timeStep_ = 10.0 / 86400;
    double valueStep_ = 1.0;
    std::string numberFormat_ = "0.0";
    std::string title_;
    TColor colour_ = 0;
    QPoint lastMouse_;
    bool panning_ = false;
    bool zooming_ = false;
    int interaction_ = giPan;
    TDateTime selectedTime_ = 0;
    bool hasSelection_ = false;
    Mapping mapping_;
};
