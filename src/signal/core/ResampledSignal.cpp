/*
 * Computes blocks of a view at another sample rate. The constructor fixes the rate ratio, its
 * inverse and whether the rates divide evenly, and these choose between copying, decimating and
 * interpolating in both loadBlock and getSettledSampleCount, which must stay in step. loadBlock
 * works out the source stretch behind a block, notes its end with the base, reads it into the
 * shared scratch buffer and converts it. Reads go through the source's getSamples, so the stretch
 * may run past the source's end.
 */
#include "signal/core/ResampledSignal.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Saturate.h"
#include "signal/core/ExtendedPrecision.h"

// From 1000 to 250 Hz the ratio is 0.25 and the factor 4. From 1000 to 300 Hz a remainder of 100
// is left, so the factor stays 0 and the view interpolates. The members must be set before
// followSource, whose sampleCountFor uses the ratio.
template <typename T>
TResampledSignal<T>::TResampledSignal(TSignal* source, int sampleRateHz)
    : TDerivedSignal<T, TResampledChannel<T>>(source, sampleRateHz),
      ratio_(static_cast<double>(sampleRateHz) / source->getSampleRate()),
      inverse_(static_cast<double>(source->getSampleRate()) / sampleRateHz),
      decimating_(sampleRateHz < source->getSampleRate() && source->getSampleRate() % sampleRateHz == 0),
      factor_(decimating_ ? source->getSampleRate() / sampleRateHz : 0)
{
    this->followSource();
}

template <typename T>
int TResampledSignal<T>::sampleCountFor(int sourceSampleCount) const
{
    return ExtendedPrecision::truncatedProduct(ratio_, sourceSampleCount);
}

template <typename T>
int TResampledSignal<T>::getSettledSampleCount()
{
    const int settled = this->getSource()->getSettledSampleCount();
    int samples;
    // When interpolating, sample j needs x_j below settled - 1. From 200 to 250 Hz with 101
    // settled samples this gives 1.25 × 100 = 125; sample 124 lies at 99.2 and reads source
    // samples 99 and 100. With nothing settled the product is negative and becomes 0.
    if (ratio_ == 1.0)
        samples = settled;
    else if (decimating_)
        samples = settled / factor_;
    else  // sample j reads source samples up to floor(x_j) + 1
        samples = std::max(ExtendedPrecision::truncatedProduct(ratio_, settled - 1.0), 0);
    return std::min(samples, this->getSampleCount());
}

template <typename T>
const double* TResampledSignal<T>::readSource(int channel, int first, int count)
{
    // The buffer is reused, so the returned pointer holds only until the next readSource;
    // loadBlock converts the samples at once.
    scratch_.resize(static_cast<std::size_t>(count));
    this->getSource()->getSamples(channel, first, count, scratch_.data());
    return scratch_.data();
}

template <typename T>
TSignal::BlockArray TResampledSignal<T>::loadBlock(int channel, int block)
{
    if (block < 0 || block >= this->getBlockCount()) return {};
    const int n = this->getBlockSize();
    auto out = std::make_unique<T[]>(static_cast<std::size_t>(n));
    const std::int64_t firstOutput = static_cast<std::int64_t>(block) * n;
    // The exact comparison is sound because equal integer rates divide to exactly 1.0.
    if (ratio_ == 1.0) {
        this->noteSourceReach(channel, block, firstOutput + n);
        copy(readSource(channel, static_cast<int>(firstOutput), n), out.get());
    } else if (decimating_) {
        // With a factor of 4 and blocks of 100, block 2 starts at output 200 and reads source
        // samples 800 to 1199.
        const std::int64_t first = firstOutput * factor_;
        this->noteSourceReach(channel, block, first + static_cast<std::int64_t>(n) * factor_);
        decimate(readSource(channel, static_cast<int>(first), n * factor_), out.get());
    } else {
        const double start = static_cast<double>(firstOutput) * inverse_;
        const double end = static_cast<double>(firstOutput + n) * inverse_;
        const int first = static_cast<int>(std::floor(start));
        // The 2 covers the sample at floor(end) and its right neighbour. From 200 to 250 Hz with
        // blocks of 64, block 1 spans 51.2 to 102.4, so first is 51, count is 53 and the starting
        // fraction is about 0.2.
        const int count = static_cast<int>(std::floor(end)) - first + 2;
        this->noteSourceReach(channel, block, static_cast<std::int64_t>(first) + count);
        interpolate(readSource(channel, first, count), count, start - first, out.get());
    }
    this->clearPastSampleCount(block, out.get());
    return out;
}

template <typename T>
void TResampledSignal<T>::copy(const double* source, T* out) const
{
    const int n = this->getBlockSize();
    for (int j = 0; j < n; ++j)
        out[j] = saturatingCast<T>(source[j]);
}

template <typename T>
void TResampledSignal<T>::decimate(const double* source, T* out) const
{
    const int n = this->getBlockSize();
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < factor_; ++i)
            sum += source[j * factor_ + i];
        // The sum is scaled and truncated once, not sample by sample: 10, 11, 11 and 11 sum to 43,
        // and 43 × 0.25 = 10.75 gives 10. A sum of -43 gives -10.
        out[j] = saturatingCast<T>(ExtendedPrecision::truncatedProduct(ratio_, sum));
    }
}

template <typename T>
void TResampledSignal<T>::interpolate(const double* source, int count, double frac, T* out) const
{
    // The running fraction can drift past the last sample read by a rounding
    // step; what lies beyond reads 0 like any position outside the source.
    const auto at = [&](int i) { return i < count ? source[i] : 0.0; };
    const int n = this->getBlockSize();
    int i = 0;
    for (int j = 0; j < n; ++j) {
        // i is relative to the first sample read and frac is the distance past it: between 10 and
        // 20, a fraction of 0.25 gives 12.5, stored as 12.
        const long double value =
            (1 - static_cast<long double>(frac)) * at(i) + static_cast<long double>(frac) * at(i + 1);
        out[j] = saturatingCast<T>(std::trunc(value));
        frac += inverse_;
        // A loop, because one output step can pass several source samples: from 1000 to 300 Hz
        // inverse_ is about 3.33, so i advances by 3 or 4.
        while (frac >= 1.0) {
            frac -= 1.0;
            ++i;
        }
    }
}

template class TResampledSignal<short>;
