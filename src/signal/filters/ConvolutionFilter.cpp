#include "signal/filters/ConvolutionFilter.h"

#include <cassert>
#include <cstddef>

#include "signal/filters/FilterKernel.h"

template <typename In, typename Out>
TConvolutionFilter<In, Out>::TConvolutionFilter(const double* coefficients, int length, int delay) : delay_(delay)
{
    assert(length >= 0 && (length == 0 || coefficients != nullptr));
    if (length > 0) coefficients_.assign(coefficients, coefficients + length);
}

template <typename In, typename Out>
void TConvolutionFilter<In, Out>::filterBlocks(const In* current, Out* out, const In* previous, const In* next,
                                               int count)
{
    assert(count >= 0);
    if (count <= 0) return;
    const int length = getLength();
    // Output i reads offsets i + delay − length + 1 … i + delay of the window.
    const int first = delay_ - length + 1;
    const int span = count + length - 1;
    samples_.resize(static_cast<std::size_t>(span));
    for (int t = 0; t < span; ++t)
        samples_[static_cast<std::size_t>(t)] = TFilterWindow<In>::sampleAt(previous, current, next, count, first + t);
    sums_.resize(static_cast<std::size_t>(count));
    FilterKernel::convolve(coefficients_.data(), length, samples_.data(), count, 1, sums_.data());
    FilterKernel::toOutputs(sums_.data(), count, out);
}

template <typename In, typename Out>
void TConvolutionFilter<In, Out>::filterWindow(const TFilterWindow<In>& window, Out* out)
{
    filterBlocks(window.getCurrent(), out, window.getPrevious(), window.getNext(), window.getCount());
}

template class TConvolutionFilter<short, short>;
template class TConvolutionFilter<short, double>;
