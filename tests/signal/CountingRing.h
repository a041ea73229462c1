#pragma once
// A live ring (TBufferedSignal<short>, blocks of 4096 samples) that counts the
// samples its readers ask for: how much of a recording a reader goes over at
// each step, as the live chain would feed it.

#include <algorithm>

#include "signal/core/BufferedSignal.h"
#include "signal/core/Signal.h"

class CountingRing final : public TSignal {
public:
    static constexpr int kBlock = 4096;

    CountingRing(int channels, int rateHz, int blocks)
        : TSignal(channels, rateHz, 16, kBlock), ring_(kBlock, blocks * kBlock, channels, rateHz)
    {
        createChannels<TChannel>();
    }

    void appendChannelData(const short* const* perChannel, int count) override
    {
        ring_.appendChannelData(perChannel, count);
        setCounts(ring_.getSampleCount(), ring_.getBlockCount());
        notifyObservers();
    }
    int getSample(int channel, int index) override
    {
        ++samplesRead;
        return ring_.getSample(channel, index);
    }
    void getSamples(int channel, int start, int count, double* out) override
    {
        samplesRead += std::max(count, 0);
        ring_.getSamples(channel, start, count, out);
    }

    long long samplesRead = 0;

protected:
    // Its readers read samples, never blocks.
    BlockArray loadBlock(int, int) override { return {}; }

private:
    TBufferedSignal<short> ring_;
};
