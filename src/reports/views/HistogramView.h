#pragma once
// A histogram with colour-graded bars over a labelled x axis. No report of
// the system fills one: its data come only from its drawing-data text, and
// otherwise it draws its defaults (ten tenths of 0..1, all empty), which is
// the white frame alone. A bar's colour goes from half the colour of the
// highest bar, byte by byte, up to that colour as its count grows.

#include <QString>
#include <vector>

#include "reports/views/CustomGraphicView.h"

class TfrxHistogramView : public TfrxCustomGraphicView {
public:
    explicit TfrxHistogramView(ReportBand* band);

    QString className() const override { return "TfrxHistogramView"; }

    int binCount() const { return static_cast<int>(bins_.size()); }
    const std::vector<int>& bins() const { return bins_; }
    double xMin() const { return xMin_; }
    double xMax() const { return xMax_; }
    double binWidth() const { return binWidth_; }
    double labelStep() const { return labelStep_; }
    int color() const { return color_; }
    const QString& valueFormat() const { return valueFormat_; }
    const QString& title() const { return title_; }  // kept, not drawn

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

private:
    void drawLabels(Canvas& canvas, int plotBottom, int lw, int lh);
    void drawBars(Canvas& canvas, int plotBottom, int largest);

    std::vector<int> bins_;
    double xMin_ = 0, xMax_ = 1, binWidth_ = 0.1, labelStep_ = 0.1;
    int color_ = 0;  // TColor of the highest bar
    QString valueFormat_ = "0.0";
    QString title_;
};
