#pragma once
// The four scales 2^1 to 2^4 of the dyadic quadratic-spline wavelet transform
// of a stored (or resampled) signal, as four generated signals of doubles
// over it, filtered with the tables of WaveletFilters.h. A scale is computed
// block by block when read, each block with its neighbouring source blocks,
// so the scales show no edges at block boundaries; before the source's first
// sample and after its last the filters see zeros. getSample on a scale
// truncates toward zero, getSamples gives the doubles.
//
// Scale index i (0 to 3) is scale 2^(i + 1); its value at n is centred on
// source sample n (scale index 0 is 2 (x(n) − x(n + 1))). The post-test
// classification reads scale index 2 of the 250 Hz view of the recording.
//
// The source must outlive the transform. Nothing here throws beyond
// allocation.

#include <array>
#include <memory>

#include "signal/core/GeneratedSignal.h"
#include "signal/filters/ConvolutionFilter.h"
#include "signal/wavelets/WaveletFilters.h"
#include "signal/wavelets/WaveletTransform.h"

template <typename T>
class TECGWaveletTransform final : public TWaveletTransform {
public:
    explicit TECGWaveletTransform(TSignal* source);

    // The scale of index 0 to 3; null for any other index.
    TSignal* getScale(int index) override;

private:
    // Declared before the scales: each scale is destroyed before its filter.
    std::array<std::unique_ptr<TConvolutionFilter<T, double>>, WaveletFilters::kScaleCount> filters_;
    std::array<std::unique_ptr<TGeneratedSignal<T, double>>, WaveletFilters::kScaleCount> scales_;
};

extern template class TECGWaveletTransform<short>;
