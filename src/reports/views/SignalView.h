#pragma once
// An event strip: the selected leads on white with the millimetre grid, a
// calibration pulse after every trace, time stamps, pacemaker marks, a small
// triangle over every beat with its RR interval, and the mean heart rate; in
// one column over the whole width, or in two that each show the first half.

#include "reports/views/StripView.h"

class TfrxSignalView : public StripView {
public:
    explicit TfrxSignalView(ReportBand* band) : StripView(band) {}

    QString className() const override { return "TfrxSignalView"; }

    bool showPacemakerMarks = false;
    bool twoColumns = false;
    // Printed at the bottom right when the strip holds a clipped stretch; at most 49 characters travel.
    QString saturationLabel;

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;
};
