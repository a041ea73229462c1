#pragma once
// Frequency response of a FIR table, for tests that hold filters to figures such as
// "0.702 at 25 Hz" or "-3 dB at 40.8 Hz".

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace FrequencyResponse {

// Signed amplitude of a symmetric table about its centre of symmetry, (length - 1) / 2:
// sum c[j] cos(2 pi f (j - (length - 1) / 2) / rate). Its magnitude is the gain.
inline double amplitude(std::span<const double> table, double frequencyHz, double rateHz)
{
    const double centre = (static_cast<double>(table.size()) - 1) / 2;
    const double omega = 2 * std::numbers::pi * frequencyHz / rateHz;
    double sum = 0;
    for (std::size_t j = 0; j < table.size(); ++j)
        sum += table[j] * std::cos(omega * (static_cast<double>(j) - centre));
    return sum;
}

// |H(f)| of any table.
inline double magnitude(std::span<const double> table, double frequencyHz, double rateHz)
{
    const double omega = 2 * std::numbers::pi * frequencyHz / rateHz;
    double re = 0;
    double im = 0;
    for (std::size_t j = 0; j < table.size(); ++j) {
        re += table[j] * std::cos(omega * static_cast<double>(j));
        im -= table[j] * std::sin(omega * static_cast<double>(j));
    }
    return std::hypot(re, im);
}

struct Range {
    double min = INFINITY;
    double max = -INFINITY;
    double minHz = NAN;  // where min and max were found
    double maxHz = NAN;
};

// Lowest and highest gain(f) over [fromHz, toHz], every stepHz, for f with keep(f).
template <typename Gain, typename Keep>
Range range(Gain gain, double fromHz, double toHz, double stepHz, Keep keep)
{
    Range r;
    const int steps = static_cast<int>(std::floor((toHz - fromHz) / stepHz + 1e-9));
    for (int i = 0; i <= steps; ++i) {
        const double f = fromHz + i * stepHz;
        if (!keep(f)) continue;
        const double g = gain(f);
        if (g < r.min) {
            r.min = g;
            r.minHz = f;
        }
        if (g > r.max) {
            r.max = g;
            r.maxHz = f;
        }
    }
    return r;
}

template <typename Gain>
Range range(Gain gain, double fromHz, double toHz, double stepHz)
{
    return range(gain, fromHz, toHz, stepHz, [](double) { return true; });
}

// The first frequency from startHz on, in the direction of stepHz, where gain(f) - level changes
// sign, refined by bisection to 1e-6 Hz; NaN when none is found within maxSteps steps.
template <typename Gain>
double crossing(Gain gain, double level, double startHz, double stepHz, int maxSteps = 100000)
{
    double a = startHz;
    const bool startBelow = gain(a) < level;
    for (int i = 0; i < maxSteps; ++i) {
        const double b = a + stepHz;
        if ((gain(b) < level) != startBelow) {
            double lo = a;
            double hi = b;
            while (std::abs(hi - lo) > 1e-6) {
                const double mid = (lo + hi) / 2;
                ((gain(mid) < level) == startBelow ? lo : hi) = mid;
            }
            return (lo + hi) / 2;
        }
        a = b;
    }
    return NAN;
}

}  // namespace FrequencyResponse
