#pragma once
// Clipped runs of a recorded signal for a strip: samples beyond ±threshold
// counts. The signal stays its owner's.

#include "displays/ClippingFinder.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"

class TClippingAdapter final : public IClippingFinder {
public:
    TClippingAdapter(TSignal* signal, int threshold) : signal(signal), threshold(threshold) {}

    bool find(int channel, int fromSample, int toSample, int& runStart, int& runEnd) override
    {
        return signal->getChannel(channel)->findOutOfRange(fromSample, toSample, -threshold, threshold, &runStart,
                                                           &runEnd);
    }

    TSignal* const signal;
    const int threshold;
};
