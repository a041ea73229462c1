/*
 * Averages whole groups of input samples and appends the means to the output, in runs of bounded
 * size. Each process call works out how many groups are ready, lets the run buffers drive reading,
 * averaging and storing, then moves the shared position past the groups consumed.
 */
#include "signal/filters/IntegralDownsamplerStreamFilter.h"

#include <cstddef>

#include "platform/Exception.h"
#include "signal/core/Signal.h"
#include "signal/filters/FilterKernel.h"

template <typename In, typename Out>
TIntegralDownsamplerStreamFilter<In, Out>::TIntegralDownsamplerStreamFilter(int factor) : factor_(factor)
{
    if (factor < 1) throw Exception("TIntegralDownsamplerStreamFilter : el factor debe ser mayor que 0");
}

template <typename In, typename Out>
void TIntegralDownsamplerStreamFilter<In, Out>::process()
{
    assertConnected();
    // A group must start below limit, which leaves a sample after it. With factor 4 and position
    // 0, 13 samples give limit 9 and count 3, while 12 samples give limit 8 and count 2.
    const int limit = input_->getSampleCount() - factor_;
    if (position_ >= limit) return;
    const int count = (limit - position_ + factor_ - 1) / factor_;
    const double scale = 1.0 / factor_;
    samples_.resize(static_cast<std::size_t>(TStreamOutputRuns<Out>::kRun) * factor_);
    means_.resize(static_cast<std::size_t>(TStreamOutputRuns<Out>::kRun));
    runs_.produce(
        input_->getChannelCount(), count,
        [&](int c, int first, int run, Out* out) {
            FilterKernel::readSamples(*input_, c, position_ + first * factor_, run * factor_, samples_.data());
            const double* group = samples_.data();
            for (int k = 0; k < run; ++k, group += factor_) {
                double sum = 0.0;
                for (int j = 0; j < factor_; ++j)
                    sum += group[j];
                means_[static_cast<std::size_t>(k)] = sum * scale;
            }
            FilterKernel::toOutputs(means_.data(), run, out);
        },
        [&](const Out* const* runs, int, int run) { output_->appendChannelData(runs, run); });
    // Moved after the last run, since the fill step measures every run's input from the old
    // position.
    position_ += count * factor_;
}

template <typename In, typename Out>
int TIntegralDownsamplerStreamFilter<In, Out>::processRange(int, int)
{
    return position_;
}

template class TIntegralDownsamplerStreamFilter<short, short>;
