/*
 * Builds for each scale a convolution filter from its coefficient table and a generated signal
 * that runs the source through it. The generated signals are given plain pointers to the filters,
 * which the transform owns along with them.
 */
#include "signal/wavelets/ECGWaveletTransform.h"

template <typename T>
TECGWaveletTransform<T>::TECGWaveletTransform(TSignal* source)
{
    for (int i = 0; i < WaveletFilters::kScaleCount; ++i) {
        const WaveletFilters::Filter& table = WaveletFilters::kFilters[static_cast<std::size_t>(i)];
        auto& filter = filters_[static_cast<std::size_t>(i)];
        filter = std::make_unique<TConvolutionFilter<T, double>>(table.coefficients, table.length, table.delay);
        scales_[static_cast<std::size_t>(i)] = std::make_unique<TGeneratedSignal<T, double>>(source, filter.get());
    }
}

template <typename T>
TSignal* TECGWaveletTransform<T>::getScale(int index)
{
    if (index < 0 || index >= WaveletFilters::kScaleCount) return nullptr;
    return scales_[static_cast<std::size_t>(index)].get();
}

// The member definitions are visible only in this source, so another sample type needs its own
// instantiation here.
template class TECGWaveletTransform<short>;
