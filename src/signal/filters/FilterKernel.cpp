#include "signal/filters/FilterKernel.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <utility>

#include "signal/core/Signal.h"

namespace FilterKernel {

namespace {

// The int getSample gives for a stored value: inside the int range a plain
// conversion is the truncation (and the identity on the whole numbers of a
// 16-bit store); NaN and the values beyond take the saturating one.
double asInt(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int>(value);
    return saturatingCast<int>(value);
}

// asInt of eight values at a time where the processor has 512-bit registers;
// a group with a value outside the int range goes one value at a time.
[[gnu::target("avx512f")]] void asIntsWidest(double* values, int count)
{
    const __m512d below = _mm512_set1_pd(-2147483649.0);
    const __m512d above = _mm512_set1_pd(2147483648.0);
    for (int k = 0; k < count; k += 8) {
        const auto mask = static_cast<__mmask8>(count - k >= 8 ? 0xff : (1u << (count - k)) - 1);
        const __m512d v = _mm512_maskz_loadu_pd(mask, values + k);
        const __mmask8 inside =
            _mm512_mask_cmp_pd_mask(mask, v, below, _CMP_GT_OQ) & _mm512_mask_cmp_pd_mask(mask, v, above, _CMP_LT_OQ);
        if (inside == mask) {
            _mm512_mask_storeu_pd(values + k, mask, _mm512_maskz_cvtepi32_pd(mask, _mm512_maskz_cvttpd_epi32(mask, v)));
        } else {
            for (int i = k; i < std::min(k + 8, count); ++i)
                values[i] = asInt(values[i]);
        }
    }
}

bool hasWidestVectors()
{
    static const bool widest = __builtin_cpu_supports("avx512f");
    return widest;
}

}  // namespace

void readSamples(TSignal& signal, int channel, int start, int count, double* out)
{
    if (count <= 0) return;
    signal.getSamples(channel, start, count, out);
    // getSample gives ints: a store of doubles reads as its truncated values.
    if (hasWidestVectors()) {
        asIntsWidest(out, count);
        return;
    }
    for (int k = 0; k < count; ++k)
        out[k] = asInt(out[k]);
}

namespace {

// Vectors of doubles the processor adds and multiplies lane by lane: each
// lane keeps its own sum and sees exactly the scalar operations.
using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));

// Unaligned reads and writes, each a single move: the sums go straight from
// their registers (gathering them in an array first would keep them in
// memory through the whole loop).
template <typename V>
[[gnu::always_inline]] inline void load(V& v, const double* p)
{
    std::memcpy(&v, p, sizeof v);
}

template <typename V>
[[gnu::always_inline]] inline void store(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// Outputs accumulated side by side in `vectors` vectors: four are enough
// independent sums to hide the latency of the additions and few enough to
// stay in registers; one takes the outputs that four vectors leave. Answers
// how many outputs it wrote, a multiple of that many vectors' lanes.
template <typename V, int vectors>
[[gnu::always_inline]] inline int convolveSideBySide(const double* c, int length, const double* x, int count, double* y)
{
    constexpr int lanes = sizeof(V) / sizeof(double);
    int k = 0;
    for (; k + vectors * lanes <= count; k += vectors * lanes) {
        V sums[vectors] = {};
        const double* last = x + k + length - 1;
        for (int j = 0; j < length; ++j) {
            V coefficient;
            for (int lane = 0; lane < lanes; ++lane)
                coefficient[lane] = c[j];
            const double* in = last - j;
#pragma GCC unroll 4
            for (int v = 0; v < vectors; ++v) {
                V samples;
                load(samples, in + v * lanes);
                sums[v] += coefficient * samples;
            }
        }
#pragma GCC unroll 4
        for (int v = 0; v < vectors; ++v)
            store(y + k + v * lanes, sums[v]);
    }
    return k;
}

// Four vectors at a time, then one.
template <typename V>
[[gnu::always_inline]] inline int convolveVectors(const double* c, int length, const double* x, int count, double* y)
{
    const int k = convolveSideBySide<V, 4>(c, length, x, count, y);
    return k + convolveSideBySide<V, 1>(c, length, x + k, count - k, y + k);
}

// Four lanes where the processor has 256-bit registers (without fused
// multiply-adds, which the build forbids anyway): twice the outputs per tap.
[[gnu::target("avx2")]] int convolveWide(const double* c, int length, const double* x, int count, double* y)
{
    return convolveVectors<Quad>(c, length, x, count, y);
}

bool hasWideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

// The samples of `outputs` (at most 8) outputs side by side, in[stride × i]
// for lane i; lanes past them 0. A masked read never touches the memory it
// leaves out. Stride 2 (the display's halving) reads the fifteen values
// around the eight it needs and picks out every other one.
template <int stride>
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d strided(const double* in, __mmask8 first, __mmask8 second)
{
    if constexpr (stride == 1) {
        return _mm512_maskz_loadu_pd(first, in);
    } else {
        static_assert(stride == 2);
        const __m512i everyOther = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
        return _mm512_permutex2var_pd(_mm512_maskz_loadu_pd(first, in), everyOther,
                                      _mm512_maskz_loadu_pd(second, in + 8));
    }
}

// The masks of `strided` for the given outputs (1 to 8).
template <int stride>
std::pair<__mmask8, __mmask8> stridedMasks(int outputs)
{
    const int values = stride * (outputs - 1) + 1;
    const auto mask = [](int n) { return static_cast<__mmask8>(n >= 8 ? 0xff : (1u << std::max(n, 0)) - 1); };
    return {mask(values), mask(values - 8)};
}

// Eight lanes where the processor has 512-bit registers, `vectors` of them
// side by side, the last one holding the outputs − 8 × (vectors − 1) left:
// its lanes past them read nothing and are never written.
template <int vectors, int stride>
[[gnu::target("avx512f")]] void convolveOctets(const double* c, int length, const double* x, int outputs, double* y)
{
    constexpr int lanes = 8;
    const int inLast = outputs - lanes * (vectors - 1);
    const auto [fullFirst, fullSecond] = stridedMasks<stride>(lanes);
    const auto [lastFirst, lastSecond] = stridedMasks<stride>(inLast);
    __m512d sums[vectors];
    for (int v = 0; v < vectors; ++v)
        sums[v] = _mm512_setzero_pd();
    const double* last = x + length - 1;
    for (int j = 0; j < length; ++j) {
        const __m512d coefficient = _mm512_set1_pd(c[j]);
        const double* in = last - j;
#pragma GCC unroll 8
        for (int v = 0; v < vectors - 1; ++v)
            sums[v] = _mm512_add_pd(
                sums[v], _mm512_mul_pd(coefficient, strided<stride>(in + v * lanes * stride, fullFirst, fullSecond)));
        sums[vectors - 1] = _mm512_add_pd(
            sums[vectors - 1],
            _mm512_mul_pd(coefficient, strided<stride>(in + (vectors - 1) * lanes * stride, lastFirst, lastSecond)));
    }
    const auto lastMask = static_cast<__mmask8>((1u << inLast) - 1);
#pragma GCC unroll 8
    for (int v = 0; v < vectors - 1; ++v)
        _mm512_storeu_pd(y + v * lanes, sums[v]);
    _mm512_mask_storeu_pd(y + (vectors - 1) * lanes, lastMask, sums[vectors - 1]);
}

// convolveOctets of 1, 2, … vectors.
template <int stride, int... fewer>
constexpr auto octetGroups(std::integer_sequence<int, fewer...>)
{
    return std::array{&convolveOctets<fewer + 1, stride>...};
}

// Every output in groups of four vectors, which keep the additions busy; the
// one to three vectors a count leaves over join the last group rather than
// running alone, where each tap would wait for the addition before it.
template <int stride>
[[gnu::target("avx512f")]] void convolveWidest(const double* c, int length, const double* x, int count, double* y)
{
    constexpr int lanes = 8;
    static constexpr auto groups = octetGroups<stride>(std::make_integer_sequence<int, 7>());
    for (int k = 0; k < count;) {
        const int left = (count - k + lanes - 1) / lanes;
        const int vectors = left < 2 * 4 ? left : 4;
        const int outputs = std::min(count - k, vectors * lanes);
        const double* in = x + static_cast<long>(k) * stride;
        groups[vectors - 1](c, length, in, outputs, y + k);
        k += outputs;
    }
}

}  // namespace

void convolve(const double* c, int length, const double* x, int count, int stride, double* y)
{
    assert(length >= 0 && count >= 0 && stride >= 1);
    int k = 0;
    if (hasWidestVectors() && stride <= 2) {
        if (stride == 1)
            convolveWidest<1>(c, length, x, count, y);
        else
            convolveWidest<2>(c, length, x, count, y);
        return;
    }
    if (stride == 1)
        k = hasWideVectors() ? convolveWide(c, length, x, count, y) : convolveVectors<Pair>(c, length, x, count, y);
    for (; k < count; ++k) {
        double sum = 0.0;
        const double* last = x + static_cast<long>(k) * stride + length - 1;
        for (int j = 0; j < length; ++j)
            sum += c[j] * last[-j];
        y[k] = sum;
    }
}

}  // namespace FilterKernel
