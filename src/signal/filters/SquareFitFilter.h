#pragma once
// The smooth reference of the off-line adaptive Gaussian filter: every output
// is the value at the window's centre of the least-squares parabola through
// the N samples around its input sample (TParabolaFit), N = rate / 25 − 1 in
// the ECG chain (9 at 250 Hz, 39 at 1000 Hz). Samples outside the window's
// three blocks count as 0. Only filterWindow filters; filterBlocks does
// nothing. Nothing here throws.

#include <vector>

#include "signal/filters/Filter.h"
#include "signal/filters/ParabolaFit.h"

template <typename In, typename Out>
class TSquareFitFilter : public TFilter<In, Out> {
public:
    // length >= 3 (asserted).
    explicit TSquareFitFilter(int length);

    void filterBlocks(const In*, Out*, const In*, const In*, int) override {}
    // out[i] = the fit centred on window sample i, truncated toward zero and
    // saturated to 16 bits.
    void filterWindow(const TFilterWindow<In>& window, Out* out) override;
    void filterPart(const TFilterWindow<In>& window, int from, int to, Out* out) override;
    // Output i reads offsets i − half … i − half + length − 1.
    TFilterSpan inputSpan(int channel, int from, int to, int count) const override;

    const TParabolaFit& getFit() const { return fit_; }

private:
    TParabolaFit fit_;
    std::vector<double> samples_;  // the window from offset −half on
};

extern template class TSquareFitFilter<short, short>;
