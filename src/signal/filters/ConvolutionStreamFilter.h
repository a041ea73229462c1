#pragma once
// The FIR filter of growing signals: output sample n is
//   y(n) = Σ over j = 0 … length − 1 of coefficient[j] × x(n + delay − j)
// accumulated in double, j ascending, x(m) the input's getSample (0 before
// its first sample). Output n is produced once input n + delay has arrived,
// so with delay = length / 2 the output is aligned with the input and lags
// it by exactly delay samples; after each process the output's sample count
// equals the filter's position.
//
// A 16-bit output truncates toward zero and saturates (70000 gives 32767,
// NaN 0); a double output is the sum itself. The outputs of one call reach
// the output signal in appends of up to 1024 samples per channel, so its
// observers are told once per append, not once per sample. Nothing here
// throws.
//
// The length − 1 inputs a run of outputs shares with the next are kept from
// one run to the next, so a call reads only the input that arrived since the
// last one; they are read again when they may no longer be what the input
// serves (the run does not continue the last one, they were not yet settled
// when read, the input has forgotten them or no longer counts them).

#include <vector>

#include "signal/filters/StreamFilter.h"
#include "signal/filters/StreamOutputRuns.h"

template <typename In, typename Out>
class TConvolutionStreamFilter : public TStreamFilter {
public:
    // Copies length coefficients; length >= 0 and delay >= 0 (asserted).
    // Input, output and position start null and 0.
    TConvolutionStreamFilter(const double* coefficients, int length, int delay);

    // Filters every position below input sample count − delay; fewer than
    // delay + 1 samples beyond the position produce nothing.
    void process() override;
    // Filters positions from `from` while below to − delay (reading zeros
    // past the input's end), writes them at their own output positions
    // (TSignal::writeChannelData), then sets the output's sample count and
    // the position to the position reached, which it returns.
    int processRange(int from, int to) override;

    int getLength() const { return static_cast<int>(coefficients_.size()); }
    int getDelay() const { return delay_; }

private:
    using Runs = TStreamOutputRuns<Out>;

    // The outputs of positions first … first + count − 1, run by run, each
    // run handed to store(runs table, its first position, its length).
    template <typename Store>
    void filterPositions(int first, int count, Store store);

    // Whether the kept inputs are those of a run whose inputs start at `start`.
    bool keptInputsStartAt(int start);

    std::vector<double> coefficients_;
    int delay_;
    Runs runs_;
    std::vector<double> samples_;
    std::vector<double> sums_;
    // length − 1 inputs per channel from keptStart_ on, read from the input
    // of connection keptConnection_ (0, which no input has: none kept).
    std::vector<double> kept_;
    int keptStart_ = 0;
    int keptConnection_ = 0;
};

extern template class TConvolutionStreamFilter<short, short>;
extern template class TConvolutionStreamFilter<short, double>;
