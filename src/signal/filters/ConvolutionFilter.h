#pragma once
// The FIR filter of stored signals: y(i) = Σ over j = 0 … length − 1 of
// coefficient[j] × x(i + delay − j), accumulated in double, j ascending, x
// being the window's three blocks with zeros wherever a block is missing and
// outside them. With delay = length / 2 the filter is centred on i and the
// filtered signal stays aligned with its source.
//
// A 16-bit output truncates toward zero and saturates at 32767 and −32768
// (NaN gives 0), in filterWindow and filterBlocks alike; a double output is
// the sum itself. length 0 gives zeros. A long filter of 16-bit outputs sums
// long runs through the Fourier transform (TFftConvolution), with the same
// outputs. Nothing here throws beyond memory exhaustion.

#include <memory>
#include <vector>

#include "signal/filters/FftConvolution.h"
#include "signal/filters/Filter.h"

template <typename In, typename Out>
class TConvolutionFilter : public TFilter<In, Out> {
public:
    // Copies length coefficients (length >= 0, asserted). The ECG chains pass
    // delay = length / 2; the wavelet scales pass their own.
    TConvolutionFilter(const double* coefficients, int length, int delay);

    // A null block reads as zeros; count >= 0 (asserted).
    void filterBlocks(const In* current, Out* out, const In* previous, const In* next, int count) override;
    void filterWindow(const TFilterWindow<In>& window, Out* out) override;
    void filterPart(const TFilterWindow<In>& window, int from, int to, Out* out) override;
    // Output i reads offsets i + delay − length + 1 … i + delay.
    TFilterSpan inputSpan(int channel, int from, int to, int count) const override;

    int getLength() const { return static_cast<int>(coefficients_.size()); }
    int getDelay() const { return delay_; }
    const double* getCoefficients() const { return coefficients_.data(); }

private:
    // Outputs from … to − 1 of current into out[0 …].
    void filterRange(const In* previous, const In* current, const In* next, int count, int from, int to, Out* out);

    std::vector<double> coefficients_;
    int delay_;
    std::unique_ptr<TFftConvolution> fast_;  // 16-bit outputs of a long filter
    // Scratch of the last call: the zero-padded input and the sums.
    std::vector<double> samples_;
    std::vector<double> sums_;
};

extern template class TConvolutionFilter<short, short>;
extern template class TConvolutionFilter<short, double>;
