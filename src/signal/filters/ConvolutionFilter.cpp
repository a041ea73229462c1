/*
 * Applies an FIR filter to one block of samples, using the neighbouring blocks where the taps
 * reach over its edges. The public entry points all end in filterRange, which gathers the inputs
 * into one contiguous scratch run and then sums either directly or through the Fourier transform.
 * The scratch vectors belong to the object, so one filter must not run two calls at once.
 */
#include "signal/filters/ConvolutionFilter.h"

#include <cassert>
#include <cstddef>
#include <type_traits>

#include "signal/filters/FilterKernel.h"

template <typename In, typename Out>
TConvolutionFilter<In, Out>::TConvolutionFilter(const double* coefficients, int length, int delay) : delay_(delay)
{
    assert(length >= 0 && (length == 0 || coefficients != nullptr));
    if (length > 0) coefficients_.assign(coefficients, coefficients + length);
    // Below some hundred taps the direct form is as fast on the runs read.
    constexpr int kFastLength = 256;
    // Only 16-bit outputs get the transform: a double output is the bare sum, where the
    // transform's rounding would show.
    if constexpr (std::is_same_v<Out, short>)
        if (length >= kFastLength) fast_ = std::make_unique<TFftConvolution>(coefficients, length);
}

template <typename In, typename Out>
void TConvolutionFilter<In, Out>::filterBlocks(const In* current, Out* out, const In* previous, const In* next,
                                               int count)
{
    assert(count >= 0);
    filterRange(previous, current, next, count, 0, count, out);
}

template <typename In, typename Out>
void TConvolutionFilter<In, Out>::filterWindow(const TFilterWindow<In>& window, Out* out)
{
    filterPart(window, 0, window.getCount(), out);
}

template <typename In, typename Out>
void TConvolutionFilter<In, Out>::filterPart(const TFilterWindow<In>& window, int from, int to, Out* out)
{
    filterRange(window.getPrevious(), window.getCurrent(), window.getNext(), window.getCount(), from, to, out);
}

template <typename In, typename Out>
TFilterSpan TConvolutionFilter<In, Out>::inputSpan(int, int from, int to, int) const
{
    // The end is exclusive. With length 5 and delay 2, outputs 10 to 13 (to = 14) give {8, 16}, so
    // inputs 8 to 15 are read.
    return {from + delay_ - getLength() + 1, to + delay_};
}

template <typename In, typename Out>
void TConvolutionFilter<In, Out>::filterRange(const In* previous, const In* current, const In* next, int count,
                                              int from, int to, Out* out)
{
    const int outputs = to - from;
    if (outputs <= 0) return;
    const int length = getLength();
    const int first = inputSpan(0, from, to, count).first;
    // Neighbouring outputs share all but one input, so 4 outputs of 5 taps need 8 inputs, not 20.
    const int span = outputs + length - 1;
    samples_.resize(static_cast<std::size_t>(span));
    TFilterWindow<In>::readSpan(previous, current, next, count, first, span, samples_.data());
    if constexpr (std::is_same_v<Out, short>) {
        // A long filter may still be asked for a short range, so the choice is made again on each
        // call.
        if (fast_ != nullptr && fast_->pays(outputs)) {
            fast_->convolve(samples_.data(), outputs, out);
            return;
        }
    }
    sums_.resize(static_cast<std::size_t>(outputs));
    FilterKernel::convolve(coefficients_.data(), length, samples_.data(), outputs, 1, sums_.data());
    FilterKernel::toOutputs(sums_.data(), outputs, out);
}

template class TConvolutionFilter<short, short>;
template class TConvolutionFilter<short, double>;
