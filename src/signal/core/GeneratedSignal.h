#pragma once
// A read-only view whose samples are a source signal passed through a
// TFilter, computed block by block on demand: a block is filtered the first
// time somebody reads it, from the same block of the source and as much of
// its two neighbours as the filter reaches into, and kept by the block cache.
// A neighbour that the source has not loaded is filtered only in that part
// (readBlockPart), and that part is not cached, so a chain of convolutions
// computes little more than one block per stage for a block of its last
// stage, not 2k + 1 blocks at the first of k stages (a part of an adaptive
// Gaussian stage still reads its block from the start, for the warm-up of
// its noise estimate). Chains of generated signals (each stage's source the
// previous stage) make the off-line display filters of a stored recording,
// the reference of the adaptive Gaussian filter and the wavelet scales.
//
// Out is the type of the filtered samples: short for display filters,
// double for the wavelet scales (getSample truncates those toward zero,
// getSamples gives them unchanged). Without a filter a block is a copy of the
// source's.
//
// Over a growing source the view serves every position below the source's
// sample count: a block whose window reaches past what the source has
// settled (the source's partial last block, or a neighbour still to come) is
// filtered from what the source serves and filtered again at its next read
// after the source grows; the growth is passed on to the next stage of a
// chain (TDerivedSignal).
//
// The source and the filter must outlive the view; neither is owned. A filter
// that throws from filterWindow throws out of getBlock, with every source
// block it was given released.

#include "signal/core/DerivedSignal.h"
#include "signal/core/GeneratedChannel.h"
#include "signal/filters/Filter.h"

template <typename In, typename Out>
class TGeneratedSignal final : public TDerivedSignal<Out, TGeneratedChannel<In, Out>> {
public:
    // Rate, block size and counts of the source; a null filter copies.
    TGeneratedSignal(TSignal* source, TFilter<In, Out>* filter);

    TFilter<In, Out>* getFilter() const { return filter_; }

    // Samples below it read the same however the source grows: the whole
    // blocks whose windows lie in what the source has settled.
    int getSettledSampleCount() override;

    // A part of a block not loaded, filtered from the part of the source its
    // outputs read; false when loaded, out of range, without a filter or of
    // doubles.
    bool readBlockPart(int channel, int block, int from, int to, short* out) override;

protected:
    // Null for a block at or past the block count.
    TSignal::BlockArray loadBlock(int channel, int block) override;
    int sampleCountFor(int sourceSampleCount) const override { return sourceSampleCount; }

private:
    // Outputs from … to − 1 of a block, the positions at or past the sample
    // count left as they are.
    void filterBlock(int channel, int block, int from, int to, Out* out);
    void copyBlock(int channel, int block, Out* out);

    TFilter<In, Out>* filter_;
};

extern template class TGeneratedSignal<short, short>;
extern template class TGeneratedSignal<short, double>;
