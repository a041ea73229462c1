#pragma once
// A strip of ECG of one or more leads on ECG paper, in one column or two:
// the dotted grid, the traces (clipped stretches in silver), a calibration
// pulse after every trace, pacemaker marks, time stamps, lead names, the
// mean heart rate and the saturation note.

#include "reports/views/StripView.h"

class TfrxEcgView : public StripView {
public:
    explicit TfrxEcgView(ReportBand* band) : StripView(band) {}

    QString className() const override { return "TfrxEcgView"; }
    // The switches; their showPacemakerMarks is the public field's.
    EcgStripFlags flags() const;

    void setSingleColumn(bool on) { flags_.singleColumn = on; }
    void setShowTimeStamps(bool on) { flags_.showTimeStamps = on; }
    void setShowGrid(bool on) { flags_.showGrid = on; }
    void setShowCalibration(bool on) { flags_.showCalibration = on; }

    bool showPacemakerMarks = false;
    // Printed at the bottom right when the strip holds a clipped stretch; it travels in the
    // copies of the prepared report, not in the drawing-data text.
    QString saturationNote;

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

private:
    EcgStripFlags flags_;
};
