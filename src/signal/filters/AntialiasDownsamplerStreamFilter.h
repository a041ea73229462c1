#pragma once
// Brings a growing signal down by an integer factor through a FIR low-pass
// evaluated only at every factor-th input sample: the 500 Hz display signal
// is the 1000 Hz acquisition signal through this filter with displayWindow()
// and factor 2.
//
// Output sample n is centred on input sample p = start + n × factor (start
// being the position given to setInput):
//   y = Σ over j = 0 … window length − 1 of window[j] × x(p + half − j)
// with half = window length / 2, accumulated in double, j ascending, x the
// input's getSample; y truncated toward zero and saturated to the output
// type. Output n appears once the input holds more than half + factor
// samples beyond p. processRange does nothing.

#include <vector>

#include "signal/core/VectorPropio.h"
#include "signal/filters/StreamFilter.h"
#include "signal/filters/StreamOutputRuns.h"

template <typename In, typename Out>
class TAntialiasDownsamplerStreamFilter : public TStreamFilter {
public:
    // Copies the window. Throws Exception "TAntialiasDownsamplerStreamFilter
    // : el factor debe ser mayor que 0" when factor < 1.
    TAntialiasDownsamplerStreamFilter(const VectorPropio& window, int factor);

    void process() override;
    int processRange(int from, int to) override;

    int getFactor() const { return factor_; }
    int getHalf() const { return half_; }
    const VectorPropio& getWindow() const { return window_; }

    // The 29-tap low-pass of the display path from 1000 to 500 Hz: symmetric,
    // summing to 1, gain 1 within 0.1 % up to 125 Hz, 0.97 at 150 Hz, 0.49 at
    // 200 Hz, 0.027 at 250 Hz (the output's Nyquist frequency) and below
    // 0.001 from 300 Hz on.
    static VectorPropio displayWindow();

private:
    VectorPropio window_;
    int factor_;
    int half_;
    TStreamOutputRuns<Out> runs_;
    std::vector<double> samples_;
    std::vector<double> sums_;
};

extern template class TAntialiasDownsamplerStreamFilter<short, short>;
