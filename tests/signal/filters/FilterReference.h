#pragma once
// The filters' formulas in their plainest form, one getSample per tap, as the
// reference their contiguous-run arithmetic must match bit for bit; and the
// signals the filter tests feed them.

#include <cstddef>
#include <random>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/core/Signal.h"

// Σ over j ascending of c[j] × x(centre + delay − j), x read by getSample.
inline double directConvolution(TSignal& signal, int channel, const std::vector<double>& c, int delay, int centre)
{
    double y = 0.0;
    for (std::size_t j = 0; j < c.size(); ++j)
        y += c[j] * signal.getSample(channel, centre + delay - static_cast<int>(j));
    return y;
}

// Irregular coefficients, so that any change in the order of the sums shows.
inline std::vector<double> randomCoefficients(int length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> c(static_cast<std::size_t>(length));
    for (double& x : c)
        x = value(random) / 3.0;
    return c;
}

// count samples per channel of 12-bit-like ECG noise.
template <typename T>
void appendRandom(TBufferedSignal<T>& signal, int count, std::mt19937& random, double amplitude = 2048.0)
{
    std::uniform_real_distribution<double> value(-amplitude, amplitude);
    std::vector<std::vector<double>> runs(static_cast<std::size_t>(signal.getChannelCount()));
    std::vector<const double*> table;
    for (auto& run : runs) {
        run.resize(static_cast<std::size_t>(count));
        for (double& x : run)
            x = value(random);
        table.push_back(run.data());
    }
    signal.appendChannelData(table.data(), count);
}
