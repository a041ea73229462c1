#pragma once
// What the two strip objects share: their drawing data (a stretch of the
// selected leads with its saturation flags, beats and pacemaker pulses), the
// setters the report code fills them with, and the arithmetic both draw with.
// Every truncation of a real saturates at the int range (NaN gives 0); a
// strip with no leads, no samples or a duration below 0.1 s draws nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "reports/codec/StripData.h"
#include "reports/views/CustomGraphicView.h"

class TBeatClassification;
class TBeatList;
class TSignal;
class TValueArray;

class StripView : public TfrxCustomGraphicView {
public:
    using TfrxCustomGraphicView::TfrxCustomGraphicView;

    const StripData& data() const { return data_; }

    // The window must be set before the signal.
    void setStartTime(double seconds) { data_.startTime = seconds; }
    void setDuration(double seconds);  // below 0.1 s ignored
    void setAmplitudeScale(double scale) { data_.amplitudeScale = scale; }
    void setTimeOrigin(double dateTime) { data_.timeOrigin = dateTime; }

    // The leads whose byte of the mask (one per channel of the filtered signal, at most 16) is not 0.
    void setSignal(TSignal* filtered, TSignal* raw, const TBeatList* beats, const TBeatClassification* classification,
                   const TValueArray* pacemakerPulses, const std::vector<std::uint8_t>& leadMask);
    // The same with the leads' samples left to readPart(), one lead each (filtering a lead is the long
    // part): the two signals must stay until the last lead is read.
    void startSignal(TSignal* filtered, TSignal* raw, const TBeatList* beats, const TBeatClassification* classification,
                     const TValueArray* pacemakerPulses, const std::vector<std::uint8_t>& leadMask);
    void clearData();

    bool hasPartToRead() const override { return reading_.has_value(); }
    void readPart() override;

protected:
    bool drawable() const;
    // The integer mean of a lead's samples.
    int mean(int lead) const;
    // The pixels a sample lies above the baseline: ((A × ((G × (s − mean)) >> 8)) >> bits) / divisor.
    int offset(int sample, int mean, int a, int g, int divisor) const;
    // trunc((max − min) × 256 / amplitudeScale)
    int gain() const;
    // The time-stamp step in seconds for f: 1, 5, 10, 30 or 60.
    static int labelStep(double f);
    // The clock second of the strip's start: the time of day of timeOrigin plus startTime.
    double startSecond() const;
    // "hh:nn:ss" of a clock second.
    static QString clockText(std::int64_t second);
    // The label seconds from the first multiple of step not below floor(o) up to floor(last).
    static std::vector<std::int64_t> labelSeconds(double o, double last, int step);
    // A time stamp from `left` on lies whole inside its column of columnWidth pixels: one that does not
    // is left out, since the frame would cut it or it would run into the next column.
    static bool fitsColumn(int left, int textWidth, int columnWidth)
    {
        return left >= 0 && left <= columnWidth - textWidth;
    }
    // Lead i's trace from sample `first` while the sample is below `limit`, from x on in steps of v,
    // silver where the samples are clipped; gives the x reached.
    double drawTrace(Canvas& canvas, int lead, int first, double limit, double x, double v, int baseline,
                     const std::function<int(int)>& offsetOf, const CanvasPen& black) const;
    // The calibration pulse after a trace that ended at x: one black pixel per step of v over the width wc,
    // up to hc above the baseline at a quarter of it and down again at three quarters.
    void drawCalibrationPulse(Canvas& canvas, double x, double v, double wc, int baseline, int hc) const;
    // The mean heart rate of the kept beats as "0 'bpm'", or "" when their RR sum is not positive.
    QString heartRateText() const;

    StripData data_;

private:
    // The leads still to read into data_.
    struct LeadReading {
        TSignal* filtered = nullptr;
        TSignal* raw = nullptr;
        std::vector<int> leads;
        std::size_t next = 0;
        int first = 0;  // the strip's first sample
    };
    std::optional<LeadReading> reading_;
};
