#pragma once
// A read-only signal computed block by block from a source signal it follows:
// the base of the resampled and generated views. Nothing is computed in
// advance; a block is computed by the subclass's loadBlock on its first
// getBlock and kept by the block cache.
//
// The view observes its source. When told the source grew it recomputes its
// counts, and every loaded block that was computed from source samples past
// what the source had settled (its partial last block, or a block whose
// neighbour was still missing) is computed afresh at its next getBlock; then
// it tells its own observers, so a chain of views follows a growing recording
// to its end. The counts include the partial last block: the view serves
// every position below its sample count.
//
// The source must outlive every read of the view; the view itself may be
// destroyed after it (ObserverList.h). Nothing here throws beyond the TSignal
// constructor's texts.

#include <cstdint>
#include <utility>
#include <vector>

#include "signal/core/Signal.h"
#include "signal/core/SignalObserver.h"

// T is the type of the paged blocks (short or double); Channel the channel
// class of the view.
template <typename T, class Channel>
class TDerivedSignal : public TSignal, public TSignalObserver {
public:
    TSignal* getSource() const { return source_; }

    // 0 when index lies outside [0, sample count); a double block value is
    // truncated toward zero.
    int getSample(int channel, int index) override;
    // out[k] is sample start + k, read block by block through the cache; 0
    // outside [0, sample count).
    void getSamples(int channel, int start, int count, double* out) override;

    void signalUpdated() override;

protected:
    // Channels as many as the source's, named like them; storage width, bits
    // and range the source's, so the gain is the source's. Registers with the
    // source. The subclass then calls followSource.
    TDerivedSignal(TSignal* source, int sampleRateHz);

    // The view's sample count over a source of sourceSampleCount samples.
    virtual int sampleCountFor(int sourceSampleCount) const = 0;

    // Sets the counts from the source's sample count: whole blocks plus the
    // partial last one.
    void followSource();

    // Block (channel, block) has just been computed from source samples below
    // sourceEnd; when the source had not settled all of them, the block is
    // computed again once the source grows.
    void noteSourceReach(int channel, int block, std::int64_t sourceEnd);

    // Zeros the positions of a computed block at or past the sample count, so
    // that the next stage of a chain reads there what getSamples gives.
    void clearPastSampleCount(int block, T* data) const;

private:
    TSignal* source_;
    int sourceSampleCount_ = 0;                         // as of the last followSource
    std::vector<std::pair<int, int>> unsettledBlocks_;  // (channel, block)
};

template <typename T>
class TResampledChannel;
template <typename In, typename Out>
class TGeneratedChannel;

extern template class TDerivedSignal<short, TResampledChannel<short>>;
extern template class TDerivedSignal<short, TGeneratedChannel<short, short>>;
extern template class TDerivedSignal<double, TGeneratedChannel<short, double>>;
