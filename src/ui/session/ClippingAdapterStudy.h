#pragma once
// Clipped runs of the recorded signal for the strip: samples beyond ±limit
// counts. The signal stays the study's.

#include "displays/LinearEcgDisplay.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"

class TClippingAdapterStudy final : public TLinearEcgDisplay::IClippingFinder {
public:
    TClippingAdapterStudy(TSignal* signal, int limit) : signal_(signal), limit_(limit) {}

    bool find(int channel, int fromSample, int toSample, int& runStart, int& runEnd) override
    {
        return signal_->getChannel(channel)->findOutOfRange(fromSample, toSample, -limit_, limit_, &runStart, &runEnd);
    }

private:
    TSignal* signal_;
    int limit_;
};
