#pragma once
// A family of curves (one per depth row) drawn as a wire frame in an oblique
// three-axis box whose depth runs 40 mm up and to the right. No report of the
// system fills one: its data come only from its drawing-data text; without
// data it draws the white frame alone.

#include <QString>
#include <vector>

#include "reports/views/CustomGraphicView.h"

class TfrxPlot3DView : public TfrxCustomGraphicView {
public:
    explicit TfrxPlot3DView(ReportBand* band) : TfrxCustomGraphicView(band) {}

    QString className() const override { return "TfrxPlot3DView"; }

    int xCount() const { return static_cast<int>(xValues_.size()); }
    int yCount() const { return static_cast<int>(yValues_.size()); }
    // The value of x index j in depth row i at j + i × xCount.
    const std::vector<double>& zValues() const { return zValues_; }
    const QString& title() const { return title_; }  // kept, not drawn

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

    std::vector<double> xValues_, yValues_, zValues_;
    double xMin_ = -1, xMax_ = 1, yMin_ = -1, yMax_ = 1, zMin_ = -1, zMax_ = 1;
    double xStep_ = 1, yStep_ = 1, zStep_ = 1;
    QString xFormat_ = "0.0", yFormat_ = "0.0", zFormat_ = "0.0", title_;
    int color_ = 0;
    int style_ = 0;  // 0 a wire frame, any other value no series

    // The layout of the drawing in progress: the plot rectangle, the depth offset and the scales.
    int plotLeft_ = 0, plotRight_ = 0, plotBottom_ = 0, dx_ = 0, dy_ = 0, th_ = 0;
    double sx_ = 0, sz_ = 0;
};
