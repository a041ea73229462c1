#pragma once
// A histogram with colour-graded bars over a labelled x axis. No report of
// the system fills one: its data come only from its drawing-data text, and
// otherwise it draws its defaults (ten tenths of 0..1, all empty), which is
// the white frame alone. A bar's colour goes from half the colour of the
// highest bar, byte by byte, up to that colour as its count grows.

#include <QString>

#include "reports/codec/PlotData.h"
#include "reports/views/CustomGraphicView.h"

class TfrxHistogramView : public TfrxCustomGraphicView {
public:
    explicit TfrxHistogramView(ReportBand* band);

    QString className() const override { return "TfrxHistogramView"; }

    int binCount() const { return static_cast<int>(data_.bins.size()); }
    const HistogramData& data() const { return data_; }

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

private:
    void drawLabels(Canvas& canvas, int plotBottom, int lw, int lh);
    void drawBars(Canvas& canvas, int plotBottom, int largest);

    HistogramData data_;
};
