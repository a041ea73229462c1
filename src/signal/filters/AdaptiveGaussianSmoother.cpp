#include "signal/filters/AdaptiveGaussianSmoother.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/Saturate.h"

namespace {

// Σ over j = 1 … m of j² and of j⁴ (whole numbers, exact in double up to far
// beyond the largest m).
double sumOfSquares(int m)
{
    const double n = m;
    return n * (n + 1) * (2 * n + 1) / 6;
}

double sumOfFourthPowers(int m)
{
    const double n = m;
    return n * (n + 1) * (2 * n + 1) * (3 * n * n + 3 * n - 1) / 30;
}

}  // namespace

TAdaptiveGaussianSmoother::TAdaptiveGaussianSmoother(double samplesPer2ms) : samplesPer2ms_(samplesPer2ms)
{
    // Q rises with P over the ratio limits (its minimum lies at P = −23), so
    // the widest kernel belongs to the largest ratio.
    const double lowest = std::nextafter(kMinRatio, kMaxRatio);
    maxHalfWidth_ = formulaHalfWidth(std::nextafter(kMaxRatio, 0.0));
    assert(2 * maxHalfWidth_ + 1 <= kKernelCapacity);
    double from = lowest;
    for (int m = 1; m <= maxHalfWidth_; ++m) {
        from = firstRatioReaching(m, from);
        stepUps_[static_cast<std::size_t>(m - 1)] = from;
    }
}

int TAdaptiveGaussianSmoother::formulaHalfWidth(double ratio) const
{
    const double p = std::log(ratio);
    const double q = 0.25 * p * p + 11.5 * p + 113;
    if (q < 0) return 15;
    return static_cast<int>(std::floor(std::pow(q, 0.63) * samplesPer2ms_));
}

double TAdaptiveGaussianSmoother::firstRatioReaching(int m, double from) const
{
    if (formulaHalfWidth(from) >= m) return from;
    // Positive doubles are ordered as their bit patterns: bisect those, with
    // the formula below m at `below` and m or more at `reaching`.
    auto below = std::bit_cast<std::uint64_t>(from);
    auto reaching = std::bit_cast<std::uint64_t>(std::nextafter(kMaxRatio, 0.0));
    while (reaching - below > 1) {
        const std::uint64_t middle = below + (reaching - below) / 2;
        if (formulaHalfWidth(std::bit_cast<double>(middle)) >= m)
            reaching = middle;
        else
            below = middle;
    }
    return std::bit_cast<double>(reaching);
}

int TAdaptiveGaussianSmoother::halfWidth(double ratio, int near) const
{
    // m rises with the ratio, so m is the number of step-ups at or below it,
    // except where the rounding of the logarithm and the power decides: their
    // errors move a step-up by less than 1e-13 of the ratio, so within a
    // wider margin around any step-up the formula itself answers, and the
    // table never gives an m the formula would not.
    constexpr double kMargin = 1e-9;
    const auto* first = stepUps_.data();
    const auto steppedUpTo = [&](int m) {
        return m >= 0 && m <= maxHalfWidth_ && (m == 0 || first[m - 1] <= ratio) &&
               (m == maxHalfWidth_ || ratio < first[m]);
    };
    const int m =
        steppedUpTo(near) ? near : static_cast<int>(std::upper_bound(first, first + maxHalfWidth_, ratio) - first);
    const bool nearBelow = m > 0 && ratio < first[m - 1] * (1 + kMargin);
    const bool nearAbove = m < maxHalfWidth_ && ratio > first[m] * (1 - kMargin);
    return nearBelow || nearAbove ? formulaHalfWidth(ratio) : m;
}

int TAdaptiveGaussianSmoother::halfWidthOf(double s, double referencePower, int near) const
{
    if (s > kMaxVariance) return 0;
    const double ratio = s / referencePower;
    if (!(ratio > kMinRatio && ratio < kMaxRatio)) return 0;
    return halfWidth(ratio, near);
}

void TAdaptiveGaussianSmoother::smoothRun(const double* y, const double* s, int count, double referencePower,
                                          short* out) const
{
    int k = 0;
    for (; k + kLanes <= count; k += kLanes)
        smoothLanes(y + k, s + k, referencePower, out + k);
    if (k == count) return;
    // The last few samples from copies, the lanes past them kept (s = 0) over
    // zeros, so that nothing is read outside what the caller holds.
    const int rest = count - k;
    std::array<double, kLanes + 2 * (kKernelCapacity / 2)> around{};
    const double* from = y + k - maxHalfWidth_;
    std::copy(from, from + rest + 2 * maxHalfWidth_, around.begin());
    std::array<double, kLanes> noise{};
    std::copy(s + k, s + count, noise.begin());
    std::array<short, kLanes> results{};
    smoothLanes(around.data() + maxHalfWidth_, noise.data(), referencePower, results.data());
    std::copy(results.begin(), results.begin() + rest, out + k);
}

namespace {

// Samples smoothed side by side, each in a lane of its own, in as many
// vectors of doubles as that takes: the kernel's products and the result's
// sums are chains, each step waiting for the one before, and the other
// vectors' steps fill the waits.
constexpr int kSideBySide = 16;

// Steps 3 to 5 for the samples y[0 …] side by side, m[lane] their
// half-widths (0 where a sample is kept), widest the largest of them.
// Vector: doubles the processor adds and multiplies lane by lane, each lane
// exactly as the scalar operations.
template <typename Vector>
[[gnu::always_inline]] inline void smoothSideBySide(const double* y, const double* s, const int* m, int widest,
                                                    short* out)
{
    constexpr int kPerVector = sizeof(Vector) / sizeof(double);
    constexpr int kVectors = kSideBySide / kPerVector;
    // An unaligned read (a vector returned by value would change the ABI).
    const auto load = [](Vector& v, const double* p) { std::memcpy(&v, p, sizeof v); };
    using Lanes = std::array<double, kSideBySide>;
    const auto laneByLane = [](const Vector* vectors) {
        Lanes lanes;
        std::memcpy(lanes.data(), vectors, sizeof lanes);
        return lanes;
    };
    const Vector zero = {};
    const Vector one = zero + 1.0;

    // Lane by lane through plain arrays: a lane written or read in a vector
    // held in memory stalls the vector's next read or the lane's.
    Lanes lanes;
    Vector halfWidths[kVectors];
    for (int lane = 0; lane < kSideBySide; ++lane)
        lanes[static_cast<std::size_t>(lane)] = m[lane];
    for (int g = 0; g < kVectors; ++g)
        load(halfWidths[g], lanes.data() + g * kPerVector);

    // Curvature: Σ d_j and Σ d_j² in closed form; the sums over the samples
    // are sums of whole numbers far below 2^53, exact in any order, so the
    // two samples at ±k are added first and take their d_k once. A lane's
    // terms past its own m are multiplied by 0.
    Vector sumY[kVectors];
    Vector sumDY[kVectors];
    for (int g = 0; g < kVectors; ++g) {
        load(sumY[g], y + g * kPerVector);
        sumDY[g] = zero;
    }
    for (int k = 1; k <= widest; ++k)
#pragma GCC unroll 8
        for (int g = 0; g < kVectors; ++g) {
            Vector before, after;
            load(before, y + g * kPerVector - k);
            load(after, y + g * kPerVector + k);
            const Vector pair = (before + after) * (halfWidths[g] >= k ? one : zero);
            sumY[g] += pair;
            sumDY[g] += static_cast<double>(k * k) * pair;
        }
    const Lanes sumsY = laneByLane(sumY);
    const Lanes sumsDY = laneByLane(sumDY);
    for (int lane = 0; lane < kSideBySide; ++lane) {
        const auto at = static_cast<std::size_t>(lane);
        lanes[at] = 0;
        if (m[lane] == 0) continue;
        const double count = 2 * m[lane] + 1;
        const double sumD = 2 * sumOfSquares(m[lane]);
        const double sumDD = 2 * sumOfFourthPowers(m[lane]);
        const double curvature = 2 * (count * sumsDY[at] - sumD * sumsY[at]) / (count * sumDD - sumD * sumD);
        const double decay =
            std::abs(curvature) / (4 * TAdaptiveGaussianSmoother::kDeviationFactor * std::sqrt(s[lane]));
        lanes[at] = std::exp(-decay);
    }
    Vector v[kVectors];
    for (int g = 0; g < kVectors; ++g)
        load(v[g], lanes.data() + g * kPerVector);

    // Kernel w[±j] = taps[j]: w[0] = 1, w[±1] = V, then each tap the one
    // before it × V × (V²)^j; a kept lane (V = 0) has w[0] alone, and a lane's
    // taps past its m are 0 (a tap is positive, so that is what multiplying
    // it by 0 gives).
    std::array<std::array<Vector, kVectors>, TAdaptiveGaussianSmoother::kKernelCapacity / 2 + 1> taps;
    Vector v2[kVectors], power[kVectors], previous[kVectors];
    for (int g = 0; g < kVectors; ++g) {
        taps[0][g] = one;
        taps[1][g] = v[g];
        v2[g] = v[g] * v[g];
        power[g] = v2[g];  // (V²)^j
        previous[g] = v[g];
    }
    for (int j = 2; j <= widest; ++j)
#pragma GCC unroll 8
        for (int g = 0; g < kVectors; ++g) {
            power[g] *= v2[g];
            previous[g] = previous[g] * v[g] * power[g];
            previous[g] = halfWidths[g] >= j ? previous[g] : zero;
            taps[static_cast<std::size_t>(j)][g] = previous[g];
        }
    Vector sum[kVectors];
    Vector weights[kVectors];
    for (int g = 0; g < kVectors; ++g)
        sum[g] = weights[g] = zero;
    for (int k = -widest; k <= widest; ++k)
#pragma GCC unroll 8
        for (int g = 0; g < kVectors; ++g) {
            const Vector w = taps[static_cast<std::size_t>(std::abs(k))][g];
            Vector samples;
            load(samples, y + g * kPerVector + k);
            sum[g] += w * samples;
            weights[g] += w;
        }
    const Lanes sums = laneByLane(sum);
    const Lanes weightSums = laneByLane(weights);
    for (int lane = 0; lane < kSideBySide; ++lane) {
        const auto at = static_cast<std::size_t>(lane);
        out[lane] = saturatingCast<short>(m[lane] == 0 ? y[lane] : sums[at] / weightSums[at]);
    }
}

// The same code for the widest vectors the processor has: 512, 256 or the
// baseline's 128 bits. Lane by lane the operations and their order are the
// same (the build never fuses a multiply and an add).
using SideBySide = void (*)(const double*, const double*, const int*, int, short*);

[[gnu::target("avx512f")]] void smoothWidest(const double* y, const double* s, const int* m, int widest, short* out)
{
    smoothSideBySide<double __attribute__((vector_size(64)))>(y, s, m, widest, out);
}

[[gnu::target("avx2")]] void smoothWide(const double* y, const double* s, const int* m, int widest, short* out)
{
    smoothSideBySide<double __attribute__((vector_size(32)))>(y, s, m, widest, out);
}

void smoothNarrow(const double* y, const double* s, const int* m, int widest, short* out)
{
    smoothSideBySide<double __attribute__((vector_size(16)))>(y, s, m, widest, out);
}

SideBySide widestSideBySide()
{
    if (__builtin_cpu_supports("avx512f")) return smoothWidest;
    if (__builtin_cpu_supports("avx2")) return smoothWide;
    return smoothNarrow;
}

}  // namespace

void TAdaptiveGaussianSmoother::smoothLanes(const double* y, const double* s, double referencePower, short* out) const
{
    static_assert(kLanes == kSideBySide);
    std::array<int, kLanes> m{};
    int widest = 0;
    for (int lane = 0; lane < kLanes; ++lane) {
        m[lane] = halfWidthOf(s[lane], referencePower, lane > 0 ? m[lane - 1] : -1);
        widest = std::max(widest, m[lane]);
        assert(m[lane] <= maxHalfWidth_);
    }
    if (widest == 0) {
        for (int lane = 0; lane < kLanes; ++lane)
            out[lane] = saturatingCast<short>(y[lane]);
        return;
    }
    static const SideBySide smoothed = widestSideBySide();
    smoothed(y, s, m.data(), widest, out);
}
