#pragma once
// An x-y plot as points, a line or bars, over a value axis on the left and
// an x axis at the bottom, each labelled with its own format (numbers, or
// date-times for a date-time format) at its stored step. No report of the
// system fills one: its data come only from its drawing-data text; without
// points it draws the white frame alone.

#include <QString>
#include <vector>

#include "reports/views/CustomGraphicView.h"

class TfrxPlotView : public TfrxCustomGraphicView {
public:
    explicit TfrxPlotView(ReportBand* band) : TfrxCustomGraphicView(band) {}

    QString className() const override { return "TfrxPlotView"; }

    const std::vector<double>& xValues() const { return xValues_; }
    const std::vector<double>& yValues() const { return yValues_; }
    const QString& title() const { return title_; }  // kept, not drawn
    int style() const { return style_; }             // 0 points, 1 a line, any other bars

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

    std::vector<double> xValues_, yValues_;
    double xMin_ = -1, yMin_ = -1, xMax_ = 1, yMax_ = 1, xStep_ = 1, yStep_ = 1;
    QString xFormat_ = "0.0", yFormat_ = "0.0", title_;
    int color_ = 0;
    int style_ = 0;

    // The layout of the drawing in progress.
    int plotLeft_ = 0, plotBottom_ = 0, th_ = 0;
    double sx_ = 0, sy_ = 0;
};
