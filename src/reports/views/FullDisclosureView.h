#pragma once
// One page of full disclosure: one lead in rows of equal duration, each row
// labelled with its clock time, and pacemaker marks when asked. Rows with at
// least as many samples as pixel columns are drawn as one min/max line per
// column, so a page of many minutes prints fast and keeps every peak.

#include <cstdint>
#include <optional>
#include <vector>

#include "reports/views/CustomGraphicView.h"

class TSignal;

class TfrxFullDisclosureView : public TfrxCustomGraphicView {
public:
    explicit TfrxFullDisclosureView(ReportBand* band) : TfrxCustomGraphicView(band) {}

    QString className() const override { return "TfrxFullDisclosureView"; }

    void setStartTime(double seconds) { startTime_ = seconds; }
    // Below 10 s is ignored.
    void setRowDuration(double seconds);
    // 0 or below is ignored.
    void setRowCount(int rows);
    void setAmplitudeScale(double scale) { amplitudeScale_ = scale; }
    // The clock time of the recording start (days); 0 labels the rows from the recording start, without date.
    void setTimeOrigin(double dateTime) { timeOrigin_ = dateTime; }
    // rows × row seconds of the channel from the start (0 outside the signal), and the pulses on the page.
    void setSignal(TSignal& signal, const TValueArray* pacemakerPulses, int channel);
    // The same with the samples left to readPart(), one row each: the signal must stay until the last
    // row is read.
    void startSignal(TSignal& signal, const TValueArray* pacemakerPulses, int channel);
    bool hasPartToRead() const override { return reading_.has_value(); }
    void readPart() override;

    double startTime() const { return startTime_; }
    double rowDuration() const { return rowDuration_; }
    int rowCount() const { return rowCount_; }
    double amplitudeScale() const { return amplitudeScale_; }
    double timeOrigin() const { return timeOrigin_; }
    int channelCount() const { return static_cast<int>(samples_.size()); }
    // The samples of lead 0 of the page.
    const std::vector<std::int16_t>& samples() const;
    const std::vector<double>& pacemakerPulses() const { return pulses_; }

    bool showPacemakerMarks = false;

    // n samples into m columns of (minimum, maximum), groups over 16 samples read with a stride,
    // neighbouring columns sharing their boundary sample; empty when n < m or either is 0.
    static std::vector<std::pair<int, int>> decimate(const std::int16_t* samples, int n, int m);

protected:
    void drawContent(Canvas& canvas) override;
    std::string serializeData() const override;
    void deserializeData() override;
    void assignData(const TfrxCustomGraphicView& source) override;
    std::unique_ptr<TfrxCustomGraphicView> create() const override;

private:
    void drawRowTimes(Canvas& canvas, double rowH);
    void drawTraces(Canvas& canvas, double rowH, int laneH, std::int64_t amp);
    void drawMarks(Canvas& canvas, double rowH, int laneH);

    int sampleCount_ = 0;
    std::vector<std::vector<std::int16_t>> samples_;
    std::vector<double> pulses_;
    int sampleRate_ = 0;
    int bits_ = 0;
    double minValue_ = 0, maxValue_ = 0;
    double startTime_ = 0;
    double rowDuration_ = 30;
    int rowCount_ = 40;
    double amplitudeScale_ = 2.5;
    double timeOrigin_ = 0;

    // The rows still to read into the samples.
    struct RowReading {
        TSignal* signal = nullptr;
        int channel = 0;
        int first = 0;  // the page's first sample
        int rows = 0;
        int nextRow = 0;
    };
    std::optional<RowReading> reading_;
};
