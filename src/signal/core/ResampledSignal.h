#pragma once
// A read-only view of a source signal at another sample rate, computed block
// by block on demand and kept in the block cache. After a test the 1000 Hz
// recording is viewed at 250 Hz for the classification of its beats.
//
// A block of N samples is computed by one of three rules:
//  1. same rate: a copy of the source's samples;
//  2. decimation, when the source rate is a whole multiple F of the new
//     rate: sample j is the sum of source samples j × F to j × F + F − 1
//     times the rate ratio, truncated toward zero (the mean of F samples);
//  3. otherwise linear interpolation between the two source samples around
//     x_j = j × (source rate / new rate), truncated toward zero.
// Source positions outside the source read 0.
//
// The sample count is the source's times the rate ratio, truncated toward
// zero in extended precision; the view serves every position below it, the
// partial last block included, and follows the source's growth
// (TDerivedSignal): a block computed while the source had not yet settled the
// samples it reads is computed again at its next read after the source grows.
//
// The source must outlive the view. The channels take the source's names; the
// storage width, bits and range (so the gain) are the source's. The only
// throws are the TSignal constructor's, for a new rate not above 0.

#include <vector>

#include "signal/core/DerivedSignal.h"
#include "signal/core/ResampledChannel.h"

template <typename T>
class TResampledSignal final : public TDerivedSignal<T, TResampledChannel<T>> {
public:
    TResampledSignal(TSignal* source, int sampleRateHz);

    bool isDecimating() const { return decimating_; }
    int getDecimationFactor() const { return factor_; }  // 0 unless decimating

    int getSettledSampleCount() override;

protected:
    // Null for a block at or past the block count; samples saturate to T.
    TSignal::BlockArray loadBlock(int channel, int block) override;
    int sampleCountFor(int sourceSampleCount) const override;

private:
    // Reads count source samples of the channel from first into the scratch.
    const double* readSource(int channel, int first, int count);
    void copy(const double* source, T* out) const;
    void decimate(const double* source, T* out) const;
    void interpolate(const double* source, int count, double frac, T* out) const;

    double ratio_;    // new rate / source rate
    double inverse_;  // source rate / new rate
    bool decimating_;
    int factor_;
    std::vector<double> scratch_;
};

extern template class TResampledSignal<short>;
