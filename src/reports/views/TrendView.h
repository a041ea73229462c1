#pragma once
// A trend of a study against time, as a line or as bars, over a value axis
// on the left and a time axis at the bottom with dotted grid lines at round
// steps. Times are date-times (days); the value axis's step is computed
// from the plot's height at every drawing. A range that is not a positive
// finite span, or a frame too small for the axes, draws the white frame only.

#include <QString>
#include <vector>

#include "reports/views/CustomGraphicView.h"

class TTrend;

class TfrxTrendView : public TfrxCustomGraphicView {
public:
    explicit TfrxTrendView(ReportBand* band) : TfrxTrendView(band, 1) {}

    QString className() const override { return "TfrxTrendView"; }

    // The trend's points at origin + seconds / 86400; the ranges are left as they are.
    void setTrend(double origin, const TTrend& trend);
    void setXRange(double min, double max);
    void setYRange(double min, double max);
    // Replaced by the computed steps at every drawing.
    void setSteps(double xStepDays, double yStep);
    // A picture such as "0" or "0.0" for the value labels.
    void setValueFormat(const QString& format) { valueFormat_ = format; }

    const std::vector<double>& times() const { return times_; }
    const std::vector<double>& values() const { return series_[0]; }
    double xMin() const { return xMin_; }
    double xMax() const { return xMax_; }
    double yMin() const { return yMin_; }
    double yMax() const { return yMax_; }
    double xStep() const { return xStep_; }
    double yStep() const { return yStep_; }
    const QString& valueFormat() const { return valueFormat_; }

    QString title;  // kept with the drawing data, not drawn
    int color = 0;  // TColor of the series
    int style = 0;  // 0 a line, any other value bars

protected:
    // A view of `seriesCount` values per point.
    TfrxTrendView(ReportBand* band, int seriesCount) : TfrxCustomGraphicView(band), series_(seriesCount) {}

    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

    // The value axis's step: computed from the plot, or the stored one.
    virtual bool computesYStep() const { return true; }
    virtual void drawSeries(Canvas& canvas);

    int xOf(double t) const;
    int yOf(double v) const;

    std::vector<double> times_;
    // One array of values per series, each as long as times_.
    std::vector<std::vector<double>> series_;
    // The plot rectangle and scales of the drawing in progress.
    int plotLeft_ = 0, plotTop_ = 0, plotRight_ = 0, plotBottom_ = 0;
    double sx_ = 0, sy_ = 0;

private:
    // False when nothing but the white frame can be drawn.
    bool layOut(Canvas& canvas);
    void drawValueAxis(Canvas& canvas);
    void drawTimeAxis(Canvas& canvas);

    double xMin_ = 0, xMax_ = 0;
    double yMin_ = -1, yMax_ = 1;
    double xStep_ = 10.0 / 86400;
    double yStep_ = 1;
    QString valueFormat_ = "0.0";
    int th_ = 0, tw_ = 0;
};
