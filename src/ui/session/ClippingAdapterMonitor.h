#pragma once
// Clipped runs of the live signal for the monitors, found in the manager's
// display input signal, whose positions the monitors' filtered signal
// shares. The signal is asked for at each call, since rebuilding the display
// path replaces it.

#include "displays/SignalMonitorDisplay.h"

class TErgoManager;

class TClippingAdapterMonitor final : public TSignalMonitorDisplay::IClippingFinder {
public:
    TClippingAdapterMonitor(TErgoManager* manager, int limit) : manager_(manager), limit_(limit) {}

    bool find(int channel, int fromSample, int toSample, int& runStart, int& runEnd) override;

private:
    TErgoManager* manager_;
    int limit_;
};
