#pragma once
// Brings a growing signal down by an integer factor, each group of factor
// input samples becoming its mean: the 250 Hz signal of the QRS detector is
// the acquisition signal through this filter (factor 4 at 1000 Hz).
//
// Output sample n is the mean of input samples start + n × factor …
// start + (n + 1) × factor − 1 (start being the position given to
// setInput): their getSample values summed as doubles, times 1 / factor
// taken in double first, truncated toward zero and saturated to the output
// type (so −1, −1, −1, −2 give −1). A group is released once the input
// holds at least one sample beyond it. processRange does nothing.

#include <vector>

#include "signal/filters/StreamFilter.h"
#include "signal/filters/StreamOutputRuns.h"

template <typename In, typename Out>
class TIntegralDownsamplerStreamFilter : public TStreamFilter {
public:
    // Throws Exception "TIntegralDownsamplerStreamFilter : el factor debe ser
    // mayor que 0" when factor < 1 (a source slower than the target rate
    // gives factor 0, which would never advance).
    explicit TIntegralDownsamplerStreamFilter(int factor);

    void process() override;
    int processRange(int from, int to) override;

    int getFactor() const { return factor_; }

private:
    int factor_;
    TStreamOutputRuns<Out> runs_;
    std::vector<double> samples_;
    std::vector<double> means_;
};

extern template class TIntegralDownsamplerStreamFilter<short, short>;
