#include "signal/filters/FilterKernel.h"

#include <cassert>
#include <cstring>

#include "signal/core/Signal.h"

namespace FilterKernel {

void readSamples(TSignal& signal, int channel, int start, int count, double* out)
{
    if (count <= 0) return;
    signal.getSamples(channel, start, count, out);
    // getSample gives ints: a store of doubles reads as its truncated values.
    // Inside the int range a plain conversion is that truncation (and the
    // identity on the whole numbers of a 16-bit store); NaN and the values
    // beyond take the saturating one.
    for (int k = 0; k < count; ++k) {
        const double value = out[k];
        if (value > -2147483649.0 && value < 2147483648.0)
            out[k] = static_cast<int>(value);
        else
            out[k] = saturatingCast<int>(value);
    }
}

namespace {

// Two doubles the processor adds and multiplies as one: each element keeps
// its own sum and sees exactly the scalar operations.
using Pair = double __attribute__((vector_size(16)));

// Outputs accumulated side by side, in four pairs: enough independent sums
// to hide the latency of the additions, few enough to stay in registers.
constexpr int kLanes = 8;

Pair loadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void convolve(const double* c, int length, const double* x, int count, int stride, double* y)
{
    assert(length >= 0 && count >= 0 && stride >= 1);
    int k = 0;
    if (stride == 1) {
        for (; k + kLanes <= count; k += kLanes) {
            Pair s0 = {}, s1 = {}, s2 = {}, s3 = {};
            const double* last = x + k + length - 1;
            for (int j = 0; j < length; ++j) {
                const Pair coefficient = {c[j], c[j]};
                const double* in = last - j;
                s0 += coefficient * loadPair(in);
                s1 += coefficient * loadPair(in + 2);
                s2 += coefficient * loadPair(in + 4);
                s3 += coefficient * loadPair(in + 6);
            }
            const Pair sums[] = {s0, s1, s2, s3};
            std::memcpy(y + k, sums, sizeof sums);
        }
    }
    for (; k < count; ++k) {
        double sum = 0.0;
        const double* last = x + static_cast<long>(k) * stride + length - 1;
        for (int j = 0; j < length; ++j)
            sum += c[j] * last[-j];
        y[k] = sum;
    }
}

}  // namespace FilterKernel
