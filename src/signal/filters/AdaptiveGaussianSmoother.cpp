#include "signal/filters/AdaptiveGaussianSmoother.h"

#include <cassert>
#include <cmath>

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
    maxHalfWidth_ = halfWidth(std::nextafter(kMaxRatio, 0.0));
    assert(2 * maxHalfWidth_ + 1 <= kKernelCapacity);
}

int TAdaptiveGaussianSmoother::halfWidth(double ratio) const
{
    const double p = std::log(ratio);
    const double q = 0.25 * p * p + 11.5 * p + 113;
    if (q < 0) return 15;
    return static_cast<int>(std::floor(std::pow(q, 0.63) * samplesPer2ms_));
}

short TAdaptiveGaussianSmoother::smooth(const double* y, double s, double referencePower)
{
    const short unchanged = saturatingCast<short>(y[0]);
    if (s > kMaxVariance) return unchanged;
    const double ratio = s / referencePower;
    if (!(ratio > kMinRatio && ratio < kMaxRatio)) return unchanged;
    const int m = halfWidth(ratio);
    if (m == 0) return unchanged;
    assert(m <= maxHalfWidth_);

    // Curvature: Σ d_j and Σ d_j² in closed form; the sums over the samples
    // are sums of whole numbers far below 2^53, exact in any order, so the
    // two samples at ±k are added first and take their d_k once.
    const double count = 2 * m + 1;
    const double sumD = 2 * sumOfSquares(m);
    const double sumDD = 2 * sumOfFourthPowers(m);
    double sumY = y[0];
    double sumDY = 0.0;
    for (int k = 1; k <= m; ++k) {
        const double pair = y[-k] + y[k];
        sumY += pair;
        sumDY += static_cast<double>(k * k) * pair;
    }
    const double curvature = 2 * (count * sumDY - sumD * sumY) / (count * sumDD - sumD * sumD);

    const double decay = std::abs(curvature) / (4 * kDeviationFactor * std::sqrt(s));
    const double v = std::exp(-decay);
    const double v2 = v * v;
    double* w = kernel_.data() + m;  // w[k] for k = −m … m
    w[0] = 1.0;
    w[-1] = w[1] = v;
    // reach: the taps |k| < reach are non-zero; every product after an
    // underflow to zero is zero too.
    int reach = v > 0.0 ? 2 : 1;
    double power = v2;  // (V²)^j
    // The previous tap is carried in a register: read back from the kernel,
    // each product would wait for its own store.
    double previous = v;
    for (int j = 2; j <= m && reach == j; ++j) {
        power *= v2;
        const double tap = previous * v * power;
        w[-j] = w[j] = tap;
        previous = tap;
        if (tap > 0.0) reach = j + 1;
    }
    double sum = 0.0;
    double weights = 0.0;
    for (int k = -(reach - 1); k < reach; ++k) {
        sum += w[k] * y[k];
        weights += w[k];
    }
    if (weights == 0.0) return 0;
    return saturatingCast<short>(sum / weights);
}
