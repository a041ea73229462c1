/*
 * Low-passes a growing signal and thins it out in one pass, computing the FIR sum only at the
 * input positions that give an output. process works out how many outputs the arrived input allows
 * and has runs_ cut them into runs; for each channel a run is read, convolved and converted in the
 * shared scratch vectors, then appended to the output. position_ counts input samples and carries
 * the progress from call to call.
 */
#include "signal/filters/AntialiasDownsamplerStreamFilter.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/Exception.h"
#include "signal/core/Signal.h"
#include "signal/filters/FilterKernel.h"

template <typename In, typename Out>
TAntialiasDownsamplerStreamFilter<In, Out>::TAntialiasDownsamplerStreamFilter(const VectorPropio& window, int factor)
    : window_(window), factor_(factor), half_(window.getCount() / 2)
{
    // process divides by the factor and advances by it, so 0 must be refused here.
    if (factor < 1) throw Exception("TAntialiasDownsamplerStreamFilter : el factor debe ser mayor que 0");
}

template <typename In, typename Out>
void TAntialiasDownsamplerStreamFilter<In, Out>::process()
{
    assertConnected();
    const int limit = input_->getSampleCount() - (half_ + factor_);
    if (position_ >= limit) return;
    // Rounded up, since a position just below the limit still counts. With half 14, factor 2, 100
    // input samples and position 0, the limit is 84 and (84 + 1) / 2 gives 42 outputs, centred on
    // 0, 2 … 82.
    const int count = (limit - position_ + factor_ - 1) / factor_;
    const int length = window_.getCount();
    constexpr int kRun = TStreamOutputRuns<Out>::kRun;
    samples_.resize(static_cast<std::size_t>(kRun - 1) * factor_ + length);
    sums_.resize(static_cast<std::size_t>(kRun));
    runs_.produce(
        input_->getChannelCount(), count,
        [&](int c, int first, int run, Out* out) {
            // Output n reads inputs p + half − length + 1 … p + half.
            const int centre = position_ + first * factor_;
            FilterKernel::readSamples(*input_, c, centre + half_ - length + 1, (run - 1) * factor_ + length,
                                      samples_.data());
            FilterKernel::convolve(window_.getData(), length, samples_.data(), run, factor_, sums_.data());
            FilterKernel::toOutputs(sums_.data(), run, out);
        },
        [&](const Out* const* runs, int, int run) { output_->appendChannelData(runs, run); });
    // Moved only after produce, because the lambda computes its centres from the old position.
    position_ += count * factor_;
}

template <typename In, typename Out>
int TAntialiasDownsamplerStreamFilter<In, Out>::processRange(int, int)
{
    return position_;
}

template <typename In, typename Out>
VectorPropio TAntialiasDownsamplerStreamFilter<In, Out>::displayWindow()
{
    // Taps 0 to 14; tap k equals tap 28 − k.
    constexpr std::array<double, 15> kFirstHalf = {-0.000303319654414908, -0.0004788673391996646, 0.001282413458801371,
                                                   0.003400974051631541,  -0.0003884162620068182, -0.009470596258839368,
                                                   -0.008094626324010618, 0.01350861637661189,    0.02918479574400282,
                                                   -0.001386860999023406, -0.06050318579197458,   -0.05336992142156587,
                                                   0.08986614325307074,   0.2977889810583952,     0.3979277402170436};
    constexpr int kLength = 2 * static_cast<int>(kFirstHalf.size()) - 1;
    VectorPropio window(kLength);
    // The second half mirrors the first around tap 14: k = 15 takes entry min(15, 13) = 13.
    for (int k = 0; k < kLength; ++k)
        *window.at(k) = kFirstHalf[static_cast<std::size_t>(std::min(k, kLength - 1 - k))];
    return window;
}

template class TAntialiasDownsamplerStreamFilter<short, short>;
