#pragma once
// A family of curves (one per depth row) drawn as a wire frame in an oblique
// three-axis box whose depth runs 40 mm up and to the right. No report of the
// system fills one: its data come only from its drawing-data text; without
// data it draws the white frame alone.

#include <QString>

#include "reports/codec/PlotData.h"
#include "reports/views/CustomGraphicView.h"

class TfrxPlot3DView : public TfrxCustomGraphicView {
public:
    explicit TfrxPlot3DView(ReportBand* band) : TfrxCustomGraphicView(band) {}

    QString className() const override { return "TfrxPlot3DView"; }

    int xCount() const { return static_cast<int>(data_.xValues.size()); }
    int yCount() const { return static_cast<int>(data_.yValues.size()); }
    const Plot3DData& data() const { return data_; }

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

private:
    void drawZAxis(Canvas& canvas);
    void drawXAxis(Canvas& canvas);
    void drawDepthAxis(Canvas& canvas);
    void drawWireFrame(Canvas& canvas);

    Plot3DData data_;

    // The layout of the drawing in progress: the plot rectangle, the depth offset and the scales.
    int plotLeft_ = 0, plotRight_ = 0, plotBottom_ = 0, dx_ = 0, dy_ = 0, th_ = 0;
    double sx_ = 0, sz_ = 0;
};
