/*
 * Filters a signal while it grows, turning newly arrived input into output samples run by run.
 * process appends everything the input now allows, while processRange writes a given range at its
 * own positions; both go through filterPositions and differ only in how a finished run is stored.
 * Between runs the tail of the inputs is kept per channel, together with where it starts and which
 * connection it came from, so that a continuing run need not read it again.
 */
#include "signal/filters/ConvolutionStreamFilter.h"

#include <algorithm>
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
bool TConvolutionStreamFilter<In, Out>::keptInputsStartAt(int start)
{
    const int kept = getLength() - 1;
    // With one tap or none nothing is shared between runs. Otherwise the tail is reused only if it
    // starts exactly where this run does, comes from the present connection and still lies wholly
    // within what the input holds.
    return kept > 0 && keptStart_ == start && keptConnection_ == inputConnections_ &&
           start >= input_->getFirstHeldSample() && start + kept <= input_->getSampleCount();
}

template <typename In, typename Out>
template <typename Store>
void TConvolutionStreamFilter<In, Out>::filterPositions(int first, int count, Store store)
{
    const int length = getLength();
    const int kept = std::max(length - 1, 0);
    const int channels = input_->getChannelCount();
    samples_.resize(static_cast<std::size_t>(Runs::kRun + length));
    sums_.resize(static_cast<std::size_t>(Runs::kRun));
    // Resizing to an unchanged size leaves the contents alone, which lets the first run of a call
    // continue the last run of the previous one.
    kept_.resize(static_cast<std::size_t>(channels) * kept);
    bool continues = false;
    runs_.produce(
        channels, count,
        [&](int c, int done, int run, Out* out) {
            // Output n reads inputs n + delay − length + 1 … n + delay.
            const int start = first + done + delay_ - length + 1;
            // Decided once per run, at channel 0, and applied to the other channels too:
            // keptStart_ and keptConnection_ describe all tails together and change only when the
            // run is complete.
            if (c == 0) continues = keptInputsStartAt(start);
            double* keptInputs = kept_.data() + static_cast<std::size_t>(c) * kept;
            if (continues) {
                std::copy(keptInputs, keptInputs + kept, samples_.begin());
                FilterKernel::readSamples(*input_, c, start + kept, run, samples_.data() + kept);
            } else {
                FilterKernel::readSamples(*input_, c, start, run + length - 1, samples_.data());
            }
            FilterKernel::convolve(coefficients_.data(), length, samples_.data(), run, 1, sums_.data());
            FilterKernel::toOutputs(sums_.data(), run, out);
            // Saves the last length − 1 inputs. With length 29, delay 14 and a run of 1024 from
            // position 0, inputs −14 to 1037 were used and 1010 to 1037 are kept, 1010 being the
            // next run's start.
            std::copy(samples_.data() + run, samples_.data() + run + kept, keptInputs);
        },
        [&](const Out* const* runs, int done, int run) {
            // The next run's inputs start where this one's leave off; what
            // was read before it settled may still change.
            const int next = first + done + run + delay_ - length + 1;
            const bool settled = next + kept <= input_->getSettledSampleCount();
            keptStart_ = next;
            // Connection 0 matches no input, so an unsettled tail is read afresh by the next run.
            keptConnection_ = settled ? inputConnections_ : 0;
            store(runs, first + done, run);
        });
}

template <typename In, typename Out>
void TConvolutionStreamFilter<In, Out>::process()
{
    assertConnected();
    // With 100 input samples and delay 14 the limit is 86: output 85 reads up to input 99, the
    // last one there.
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
    // Also reached when the range is too short to filter anything; the output is then set to
    // `from` samples, keeping its count equal to the position.
    output_->setSampleCount(from);
    position_ = from;
    return from;
}

template class TConvolutionStreamFilter<short, short>;
template class TConvolutionStreamFilter<short, double>;
