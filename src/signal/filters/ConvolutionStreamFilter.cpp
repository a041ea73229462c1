#include "signal/filters/ConvolutionStreamFilter.h"

#include <cassert>
#include <cstddef>

#include "signal/core/Signal.h"
#include "signal/filters/FilterKernel.h"

template <typename In, typename Out>
TConvolutionStreamFilter<In, Out>::TConvolutionStreamFilter(const double* coefficients, int length, int delay)
    : delay_(delay)
{
    assert(length >= 0 && (length == 0 || coefficients != nullptr));
    assert(delay >= 0);
    if (length > 0) coefficients_.assign(coefficients, coefficients + length);
}

template <typename In, typename Out>
template <typename Store>
void TConvolutionStreamFilter<In, Out>::filterPositions(int first, int count, Store store)
{
    const int length = getLength();
    samples_.resize(static_cast<std::size_t>(Runs::kRun + length));
    sums_.resize(static_cast<std::size_t>(Runs::kRun));
    runs_.produce(
        input_->getChannelCount(), count,
        [&](int c, int done, int run, Out* out) {
            // Output n reads inputs n + delay − length + 1 … n + delay.
            FilterKernel::readSamples(*input_, c, first + done + delay_ - length + 1, run + length - 1,
                                      samples_.data());
            FilterKernel::convolve(coefficients_.data(), length, samples_.data(), run, 1, sums_.data());
            FilterKernel::toOutputs(sums_.data(), run, out);
        },
        [&](const Out* const* runs, int done, int run) { store(runs, first + done, run); });
}

template <typename In, typename Out>
void TConvolutionStreamFilter<In, Out>::process()
{
    assertConnected();
    const int limit = input_->getSampleCount() - delay_;
    if (position_ >= limit) return;
    filterPositions(position_, limit - position_,
                    [this](const Out* const* runs, int, int run) { output_->appendChannelData(runs, run); });
    position_ = limit;
}

template <typename In, typename Out>
int TConvolutionStreamFilter<In, Out>::processRange(int from, int to)
{
    assertConnected();
    const int end = to - delay_;
    if (from < end) {
        filterPositions(from, end - from, [this](const Out* const* runs, int position, int run) {
            output_->writeChannelData(runs, position, run);
        });
        from = end;
    }
    output_->setSampleCount(from);
    position_ = from;
    return from;
}

template class TConvolutionStreamFilter<short, short>;
template class TConvolutionStreamFilter<short, double>;
