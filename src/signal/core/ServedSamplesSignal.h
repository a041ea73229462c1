#pragma once
// A momentary view of a signal that pages, as 16-bit blocks, whatever samples
// the signal serves through getSamples, its partial last block included
// (zeros past its sample count). A generated signal filters through it the
// blocks of a growing source whose last block the source does not page yet.
// It takes the counts of the moment it is built and does not follow the
// signal afterwards: build it, read it, drop it. Nothing here throws.

#include "signal/core/Signal.h"

class TServedSamplesSignal final : public TSignal {
public:
    // Channels, rate, block size, bits and range of the source.
    explicit TServedSamplesSignal(TSignal& source);

    int getSample(int channel, int index) override;
    void getSamples(int channel, int start, int count, double* out) override;

protected:
    // Samples are saturated to 16 bits.
    BlockArray loadBlock(int channel, int block) override;

private:
    TSignal& source_;
};
