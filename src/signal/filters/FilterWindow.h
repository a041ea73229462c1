#pragma once
// One block of a source signal with its two neighbours, as a generated signal
// hands it to TFilter::filterWindow, so that a filter longer than one sample
// can look across block edges.
//
// A window may hold only the offsets a filter reads (a TFilterSpan): a block
// the span covers whole, or one the signal holds loaded already, is taken
// from the signal's block cache; of any other block only the part inside the
// span is read (TSignal::readBlockPart, which a generated signal computes
// without filtering the rest of that block), so a chain of filters computes
// little more than what is asked of its last stage. A block outside the span
// is not read at all.
//
// The window takes one reference (TSignal::getBlockOf) on each cached block
// it carries and releases each when it is destroyed, also when the filter
// that reads it throws. previous is null for the first block, next for the
// last one or one whose successor has not arrived; a block the signal does
// not serve is null as well. The constructor passes on what loading a block
// throws (a computed signal's own filter), holding no block then; nothing
// else here throws.

#include <array>
#include <memory>

#include "signal/core/Signal.h"

// The offsets of a window's current block, [first, end), that a filter
// reads: −count is the previous block's first sample, 2 × count the end of
// the next block.
struct TFilterSpan {
    int first;
    int end;
};

template <typename T>
class TFilterWindow {
public:
    // Blocks block − 1, block and block + 1 of the channel whole; count is the
    // signal's block size.
    TFilterWindow(TSignal* signal, int channel, int block);
    // The same blocks, of which only the offsets of span are read: at(k)
    // outside it is 0 or whatever the block holds.
    TFilterWindow(TSignal* signal, int channel, int block, TFilterSpan span);
    ~TFilterWindow();
    TFilterWindow(const TFilterWindow&) = delete;
    TFilterWindow& operator=(const TFilterWindow&) = delete;

    int getCount() const { return count_; }
    const T* getPrevious() const { return blocks_[0]; }
    const T* getCurrent() const { return blocks_[1]; }
    const T* getNext() const { return blocks_[2]; }
    TSignal* getSignal() const { return signal_; }
    int getChannel() const { return channel_; }
    int getBlock() const { return block_; }

    // The sample at offset k from the start of the current block: previous
    // for −count <= k < 0, current below count, next below 2 × count; 0 for
    // an absent block and any k outside [−count, 2 × count).
    T at(int k) const { return sampleAt(blocks_[0], blocks_[1], blocks_[2], count_, k); }

    // out[t] = at(first + t) for t < span, as doubles, a block's run at a time.
    void read(int first, int span, double* out) const
    {
        readSpan(blocks_[0], blocks_[1], blocks_[2], count_, first, span, out);
    }

    // The same addressing over three bare blocks of count samples, any of
    // which may be null.
    static T sampleAt(const T* previous, const T* current, const T* next, int count, int k);
    static void readSpan(const T* previous, const T* current, const T* next, int count, int first, int span,
                         double* out);

private:
    void takeBlock(int index, TFilterSpan span);
    void releaseBlocks();

    int count_;
    std::array<const T*, 3> blocks_{};
    std::array<bool, 3> cached_{};               // holds a reference on the signal's block
    std::array<std::unique_ptr<T[]>, 3> parts_;  // blocks read in part
    TSignal* signal_;
    int channel_;
    int block_;
};

extern template class TFilterWindow<short>;
