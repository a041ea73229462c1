#pragma once
// An acquisition source that describes a 13-lead unit at a chosen rate and
// never serves a sample: for a stress-test manager whose blocks a test or a
// benchmark appends itself, or that is only built. A test's source that
// serves samples of its own takes the rest of the unit from it.

#include "devices/ErgoDevice.h"
#include "devices/Source.h"

class IdleSource : public Source {
public:
    explicit IdleSource(int rateHz = 1000) : rateHz_(rateHz) {}

    int start() override { return 0; }
    int stop() override { return 0; }
    int available() override { return 0; }
    int read(char*, int) override { return 0; }
    int nextPacemakerPulse() override { return -1; }
    void requestBaselineRestore() override {}
    bool isElectrodeOff(int) override { return false; }
    int identify() override { return 0; }
    int getChannelCount() override { return ErgoDevice::kChannelCount; }
    int getSampleRate() override { return rateHz_; }
    int getSampleSize() override { return 2; }
    int getResolution() override { return ErgoDevice::kResolution; }
    double getMinValue() override { return ErgoDevice::kMinValue; }
    double getMaxValue() override { return ErgoDevice::kMaxValue; }
    bool hasError() override { return false; }

private:
    int rateHz_;
};
