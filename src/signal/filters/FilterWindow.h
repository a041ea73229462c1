#pragma once
// One block of a source signal with its two neighbours, as a generated signal
// hands it to TFilter::filterWindow, so that a filter longer than one sample
// can look across block edges.
//
// The window takes one reference (TSignal::getBlockOf) on each block it
// carries and releases each when it is destroyed, also when the filter that
// reads it throws. previous is null for the first block, next for the last
// one or one whose successor has not arrived; a block the signal does not
// serve is null as well. The constructor passes on what loading a block
// throws (a computed signal's own filter), holding no block then; nothing
// else here throws.

#include "signal/core/Signal.h"

template <typename T>
class TFilterWindow {
public:
    // Blocks block − 1, block and block + 1 of the channel; count is the
    // signal's block size.
    TFilterWindow(TSignal* signal, int channel, int block);
    ~TFilterWindow();
    TFilterWindow(const TFilterWindow&) = delete;
    TFilterWindow& operator=(const TFilterWindow&) = delete;

    int getCount() const { return count_; }
    const T* getPrevious() const { return previous_; }
    const T* getCurrent() const { return current_; }
    const T* getNext() const { return next_; }
    TSignal* getSignal() const { return signal_; }
    int getChannel() const { return channel_; }
    int getBlock() const { return block_; }

    // The sample at offset k from the start of the current block: previous
    // for −count <= k < 0, current below count, next below 2 × count; 0 for
    // an absent block and any k outside [−count, 2 × count).
    T at(int k) const { return sampleAt(previous_, current_, next_, count_, k); }

    // The same addressing over three bare blocks of count samples, any of
    // which may be null.
    static T sampleAt(const T* previous, const T* current, const T* next, int count, int k);

private:
    void releaseBlocks();

    int count_;
    const T* previous_;
    const T* current_;
    const T* next_;
    TSignal* signal_;
    int channel_;
    int block_;
};

extern template class TFilterWindow<short>;
