#pragma once
// An x-y plot as points, a line or bars, over a value axis on the left and
// an x axis at the bottom, each labelled with its own format (numbers, or
// date-times for a date-time format) at its stored step. No report of the
// system fills one: its data come only from its drawing-data text; without
// points it draws the white frame alone.

#include <QString>

#include "reports/codec/PlotData.h"
#include "reports/views/CustomGraphicView.h"

class TfrxPlotView : public TfrxCustomGraphicView {
public:
    explicit TfrxPlotView(ReportBand* band) : TfrxCustomGraphicView(band) {}

    QString className() const override { return "TfrxPlotView"; }

    const XYPlotData& data() const { return data_; }

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

private:
    // False when nothing but the white frame can be drawn.
    bool layOut(Canvas& canvas);
    void drawYAxis(Canvas& canvas);
    void drawXAxis(Canvas& canvas);
    void drawPoints(Canvas& canvas);
    int xOf(double x) const;
    int yOf(double y) const;

    XYPlotData data_;

    // The layout of the drawing in progress.
    int plotLeft_ = 0, plotBottom_ = 0, th_ = 0;
    double sx_ = 0, sy_ = 0;
};
