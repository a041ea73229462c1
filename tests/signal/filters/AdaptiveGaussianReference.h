#pragma once
// The adaptive Gaussian smoothing in its plainest form, sample by sample and
// sum by sum as the formulas read, for the filters' tests to match bit for
// bit: the square-fit reference, the variance low-pass and the kernel.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace adaptive_reference {

// The least-squares parabola's value at the centre of the n samples around
// index i of x (read through at), truncated toward zero.
inline short squareFit(const std::function<double(int)>& at, int i, int n)
{
    const int half = n / 2;
    long long s2 = 0, s4 = 0;
    for (int j = 0; j < n; ++j) {
        const long long x = j - half;
        s2 += x * x;
        s4 += x * x * x * x;
    }
    const long long d = s2 * s2 - n * s4;
    double sumY = 0, sumX2Y = 0;
    for (int j = 0; j < n; ++j) {
        const double y = at(i + j - half);
        sumY += y;
        sumX2Y += static_cast<double>((j - half) * (j - half)) * y;
    }
    const double value = (static_cast<double>(s2) * sumX2Y - static_cast<double>(s4) * sumY) / static_cast<double>(d);
    return static_cast<short>(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

struct LowPass {
    double g, a2, a1;
    double x0 = 0, x1 = 0, x2 = 0, y0 = 0, y1 = 0, y2 = 0;

    static LowPass forRate(int rateHz)
    {
        if (rateHz == 250) return {15.6782638, -0.3234846976, 1.068354407};
        if (rateHz == 500) return {50.505, -0.5731643146, 1.4939637515};
        return {307.7727, -0.8123692828, 1.7993726784};
    }
    double step(double v)
    {
        x2 = x1, x1 = x0, x0 = v / g;
        y2 = y1, y1 = y0, y0 = x0 + 2 * x1 + x2 + a2 * y2 + a1 * y1;
        return std::max(y0, 1.0);
    }
};

// The kernel's half-width for a ratio inside the limits, by the logarithm
// and the power; samplesPer2ms = rate × 0.002.
inline int halfWidth(double ratio, double samplesPer2ms)
{
    const double p = std::log(ratio);
    const double q = 0.25 * p * p + 11.5 * p + 113;
    return q >= 0 ? static_cast<int>(std::floor(std::pow(q, 0.63) * samplesPer2ms)) : 15;
}

// The smoothed value of sample k (read through at), or the sample itself
// where a limit keeps it; samplesPer2ms = rate × 0.002.
inline short smooth(const std::function<double(int)>& at, int k, double s, double power, double samplesPer2ms)
{
    const double unchanged = at(k);
    if (s > 14653584) return static_cast<short>(unchanged);
    const double ratio = s / power;
    if (ratio <= 1e-6 || ratio >= 33842) return static_cast<short>(unchanged);
    const int m = halfWidth(ratio, samplesPer2ms);
    if (m == 0) return static_cast<short>(unchanged);
    const int count = 2 * m + 1;
    double sumD = 0, sumDD = 0, sumY = 0, sumDY = 0;
    for (int j = 0; j < count; ++j) {
        const double d = static_cast<double>((j - m) * (j - m));
        const double y = at(k + j - m);
        sumD += d;
        sumDD += d * d;
        sumY += y;
        sumDY += d * y;
    }
    const double curvature = 2 * (count * sumDY - sumD * sumY) / (count * sumDD - sumD * sumD);
    const double v = std::exp(-(std::abs(curvature) / (4 * 3 * std::sqrt(s))));
    std::vector<double> w(static_cast<std::size_t>(count));
    w[static_cast<std::size_t>(m)] = 1;
    w[static_cast<std::size_t>(m - 1)] = w[static_cast<std::size_t>(m + 1)] = v;
    double power2 = v * v;  // (V²)^j by successive products
    for (int j = 2; j <= m; ++j) {
        power2 *= v * v;
        const double tap = w[static_cast<std::size_t>(m - j + 1)] * v * power2;
        w[static_cast<std::size_t>(m - j)] = w[static_cast<std::size_t>(m + j)] = tap;
    }
    double sum = 0, weights = 0;
    for (int j = 0; j < count; ++j) {
        sum += w[static_cast<std::size_t>(j)] * at(k + j - m);
        weights += w[static_cast<std::size_t>(j)];
    }
    if (weights == 0) return 0;
    return static_cast<short>(std::clamp(std::trunc(sum / weights), -32768.0, 32767.0));
}

}  // namespace adaptive_reference
