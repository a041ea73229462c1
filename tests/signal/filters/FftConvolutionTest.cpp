#include "signal/filters/FftConvolution.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <span>
#include <vector>

#include "FilterReference.h"
#include "platform/Saturate.h"
#include "signal/filters/ECGFilterStages.h"
#include "signal/filters/FilterKernel.h"

namespace fft_convolution_test {

namespace {

// The direct form's sums, truncated and saturated as a 16-bit filter stores them.
std::vector<short> directOutputs(const std::vector<double>& c, const std::vector<double>& x, int count)
{
    std::vector<double> sums(static_cast<std::size_t>(count));
    FilterKernel::convolve(c.data(), static_cast<int>(c.size()), x.data(), count, 1, sums.data());
    std::vector<short> out(sums.size());
    for (std::size_t k = 0; k < sums.size(); ++k)
        out[k] = saturatingCast<short>(sums[k]);
    return out;
}

std::vector<short> fastOutputs(const std::vector<double>& c, const std::vector<double>& x, int count)
{
    TFftConvolution fast(c.data(), static_cast<int>(c.size()));
    std::vector<short> out(static_cast<std::size_t>(count));
    fast.convolve(x.data(), count, out.data());
    return out;
}

std::vector<double> table(std::span<const double> coefficients)
{
    return {coefficients.begin(), coefficients.end()};
}

// Inputs as a 16-bit recording holds them: whole numbers, here noise of the amplitude.
std::vector<double> noise(int count, double amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(static_cast<int>(-amplitude), static_cast<int>(amplitude));
    std::vector<double> x(static_cast<std::size_t>(count));
    for (double& v : x)
        v = value(random);
    return x;
}

// The display chain's long tables and irregular coefficients, over runs of
// one output, of a recording's block, of every size of transform, of several
// transforms (the last one partial), and inputs up to the 16-bit bounds,
// where the sums saturate.
TEST(FftConvolutionTest, OutputsAreTheDirectFormsTruncatedSums)
{
    const std::vector<std::vector<double>> filters = {
        table(ECGFilterStages::baseline(1000)),
        table(ECGFilterStages::notch("50hz", 1000, ECGFilterStages::Chain::offLine)),
        randomCoefficients(300, 7),
    };
    for (const auto& c : filters) {
        const int length = static_cast<int>(c.size());
        const int size = TFftConvolution(c.data(), length).getSize();
        for (int count : {1, 4096, size / 8 * 5 - length + 1, size / 8 * 7 - length, size - length + 1, 3 * size + 17})
            for (double amplitude : {2000.0, 32768.0}) {
                const std::vector<double> x = noise(count + length - 1, amplitude, static_cast<unsigned>(count));
                EXPECT_EQ(fastOutputs(c, x, count), directOutputs(c, x, count))
                    << "length " << length << " count " << count << " amplitude " << amplitude;
            }
    }
}

// Sums that are whole numbers, or a rounding away from one: the transform's
// value of them falls on either side, and only the direct form says which.
TEST(FftConvolutionTest, SumsAtWholeNumbersTakeTheDirectFormsSide)
{
    // Dyadic coefficients of sum 1 over multiples of 8: every sum is exactly a whole number.
    std::vector<double> dyadic(400, 0.0);
    dyadic[0] = 0.5, dyadic[150] = 0.25, dyadic[399] = 0.125, dyadic[200] = 0.125;
    std::vector<double> multiples = noise(5000 + 399, 4000, 3);
    for (double& v : multiples)
        v = 8 * static_cast<int>(v / 8);
    EXPECT_EQ(fastOutputs(dyadic, multiples, 5000), directOutputs(dyadic, multiples, 5000));

    // A flat line through the mains notch: sums a rounding away from the level.
    const std::vector<double> notch = table(ECGFilterStages::notch("50hz", 1000, ECGFilterStages::Chain::offLine));
    for (double level : {-3000.0, 1.0, 777.0, 32767.0}) {
        const std::vector<double> flat(5000 + notch.size() - 1, level);
        EXPECT_EQ(fastOutputs(notch, flat, 5000), directOutputs(notch, flat, 5000)) << level;
    }
}

}  // namespace

}  // namespace fft_convolution_test
