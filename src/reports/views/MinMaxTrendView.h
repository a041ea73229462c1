#pragma once
// Two trends that share their times (systolic and diastolic pressure) as
// pairs: a vertical line between the two values with a small circle around
// each. The value axis keeps its stored step; a step that is not above 0
// gives the axes without value labels.

#include "reports/views/TrendView.h"

class TfrxMinMaxTrendView : public TfrxTrendView {
public:
    explicit TfrxMinMaxTrendView(ReportBand* band) : TfrxTrendView(band, 2) {}

    QString className() const override { return "TfrxMinMaxTrendView"; }

    // The pairs at the lower trend's times; as many as the shorter trend holds.
    void setTrends(double origin, const TTrend& lower, const TTrend& upper);

    const std::vector<double>& minValues() const { return series_[0]; }
    const std::vector<double>& maxValues() const { return series_[1]; }

protected:
    std::unique_ptr<TfrxCustomGraphicView> create() const override;
    bool computesYStep() const override { return false; }
    void drawSeries(Canvas& canvas) override;
};
