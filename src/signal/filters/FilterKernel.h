#pragma once
// The arithmetic every FIR filter and downsampler of the library shares, over
// contiguous runs of samples so that the inner loops see plain arrays instead
// of one virtual read per tap.
//
// Results are bit for bit those of the direct form
//   y = 0.0; for j = 0 … length − 1 ascending: y += c[j] × x(…)
// with x read one sample at a time through TSignal::getSample: one
// accumulator per output, taps in ascending order, a separate multiply and
// add (the build never contracts them into fused ones), zeros standing for
// samples outside the signal. Several outputs are accumulated side by side,
// which changes the order of nothing within one output.

#include <type_traits>

#include "platform/Saturate.h"

class TSignal;

namespace FilterKernel {

// Samples start … start + count − 1 of a channel exactly as getSample gives
// them (its int values: a store of doubles truncated toward zero), as
// doubles; 0 where the signal serves nothing. Read with one getSamples call,
// which every signal serves with the values getSample gives. Nothing is
// read when count <= 0.
void readSamples(TSignal& signal, int channel, int start, int count, double* out);

// y[k] = Σ over j = 0 … length − 1 of c[j] × x[k × stride + length − 1 − j]
// for k = 0 … count − 1: x holds (count − 1) × stride + length values, the
// input of output k ending at x[k × stride + length − 1]. length 0 gives
// zeros (an empty sum). stride >= 1.
void convolve(const double* c, int length, const double* x, int count, int stride, double* y);

// Accumulated values as samples of type Out: doubles stay as they are; an
// integer type truncates toward zero and saturates (70000 gives 32767 in 16
// bits, NaN gives 0).
template <typename Out>
void toOutputs(const double* y, int count, Out* out)
{
    for (int k = 0; k < count; ++k) {
        if constexpr (std::is_floating_point_v<Out>)
            out[k] = static_cast<Out>(y[k]);
        else
            out[k] = saturatingCast<Out>(y[k]);
    }
}

}  // namespace FilterKernel
