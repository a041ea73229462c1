#pragma once
// The live pacemaker pulses for the monitors. The manager keeps each pulse
// as a position of its raw signal; the monitors' signal starts at the raw
// sample at which the display path was last rebuilt, so times count from
// that sample (the offset).

#include <vector>

#include "displays/SignalMonitorDisplay.h"

class TErgoManager;

class TPacemakerAdapterMonitor final : public TSignalMonitorDisplay::IPacemakerPulses {
public:
    // The manager must have its raw signal; it is not owned.
    explicit TPacemakerAdapterMonitor(TErgoManager* manager);

    int count() override { return static_cast<int>(pulses_.size()); }
    bool isVisible() override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    double time(int i) override { return (pulses_[i] - sampleOffset_) * secondsPerSample_; }

    void setSampleOffset(int sample) { sampleOffset_ = sample; }
    int sampleOffset() const { return sampleOffset_; }

private:
    const std::vector<int>& pulses_;
    double secondsPerSample_;
    int sampleOffset_ = 0;
    bool visible_ = false;
};
