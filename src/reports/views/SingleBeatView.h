#pragma once
// One averaged beat of one lead on ECG paper: the white frame, the
// millimetre grid and the beat's samples as a line, drawn as they are (no
// mean removed). An empty beat, or one without a sample rate, draws the
// white frame only.

#include <vector>

#include "reports/views/CustomGraphicView.h"

class TfrxSingleBeatView : public TfrxCustomGraphicView {
public:
    explicit TfrxSingleBeatView(ReportBand* band) : TfrxCustomGraphicView(band) {}

    QString className() const override { return "TfrxSingleBeatView"; }

    // Copies `count` samples (ADC counts); null and 0 give the empty beat.
    void setBeat(const double* samples, int count, int sampleRate, int bits, double minValue, double maxValue,
                 double amplitudeScale);

    const std::vector<double>& samples() const { return samples_; }
    int sampleRate() const { return sampleRate_; }
    int bits() const { return bits_; }
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    double amplitudeScale() const { return amplitudeScale_; }

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

private:
    std::vector<double> samples_;
    int sampleRate_ = 0;
    int bits_ = 0;
    double minValue_ = 0;
    double maxValue_ = 0;
    double amplitudeScale_ = 1;
};
