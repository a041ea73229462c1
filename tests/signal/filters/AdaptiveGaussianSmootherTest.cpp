#include "signal/filters/AdaptiveGaussianSmoother.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "AdaptiveGaussianReference.h"

namespace adaptive_gaussian_smoother_test {

namespace {

using Smoother = TAdaptiveGaussianSmoother;
namespace ar = adaptive_reference;

// Samples per 2 ms at 250, 500 and 1000 Hz.
constexpr double kSamplesPer2ms[] = {0.5, 1.0, 2.0};

double stepped(double ratio, std::int64_t ulps)
{
    return std::bit_cast<double>(std::bit_cast<std::int64_t>(ratio) + ulps);
}

// The smallest double in (below, above] whose formula half-width is that of above.
double stepBetween(double below, double above, double samplesPer2ms)
{
    const int wanted = ar::halfWidth(above, samplesPer2ms);
    auto low = std::bit_cast<std::int64_t>(below);
    auto high = std::bit_cast<std::int64_t>(above);
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        if (ar::halfWidth(std::bit_cast<double>(middle), samplesPer2ms) == wanted)
            high = middle;
        else
            low = middle;
    }
    return std::bit_cast<double>(high);
}

TEST(AdaptiveGaussianSmootherTest, HalfWidthIsTheFormulasAcrossTheLimitsAndAroundEveryStep)
{
    for (const double perTwoMs : kSamplesPer2ms) {
        SCOPED_TRACE(perTwoMs);
        const Smoother smoother(perTwoMs);
        const auto expectSame = [&](double ratio) {
            const int m = ar::halfWidth(ratio, perTwoMs);
            ASSERT_EQ(smoother.halfWidth(ratio), m) << std::hexfloat << ratio;
            // Whatever m is tried first.
            for (const int near : {0, m - 1, m, m + 1, smoother.getMaxHalfWidth()})
                ASSERT_EQ(smoother.halfWidth(ratio, near), m) << std::hexfloat << ratio << " near " << near;
        };
        const double lowest = std::nextafter(Smoother::kMinRatio, Smoother::kMaxRatio);
        const double highest = std::nextafter(Smoother::kMaxRatio, 0.0);
        EXPECT_EQ(smoother.getMaxHalfWidth(), ar::halfWidth(highest, perTwoMs));

        // A sweep even in the logarithm, fine enough to meet every m; at each
        // step of m the doubles right around it and at growing distances.
        constexpr int kSweep = 20000;
        const double logLow = std::log(lowest);
        const double logHigh = std::log(highest);
        double previous = lowest;
        expectSame(lowest);
        int steps = 0;
        for (int i = 1; i <= kSweep; ++i) {
            const double ratio = i == kSweep ? highest : std::exp(logLow + (logHigh - logLow) * i / kSweep);
            expectSame(ratio);
            if (ar::halfWidth(ratio, perTwoMs) != ar::halfWidth(previous, perTwoMs)) {
                ++steps;
                const double step = stepBetween(previous, ratio, perTwoMs);
                for (std::int64_t ulps = -512; ulps <= 512; ++ulps)
                    expectSame(stepped(step, ulps));
                for (const double distance : {1e-15, 1e-13, 1e-11, 1e-10, 1e-9, 1e-8, 1e-6})
                    for (const double side : {step * (1 - distance), step * (1 + distance)})
                        for (std::int64_t ulps = -16; ulps <= 16; ++ulps)
                            expectSame(stepped(side, ulps));
            }
            previous = ratio;
        }
        EXPECT_EQ(steps, smoother.getMaxHalfWidth() - ar::halfWidth(lowest, perTwoMs));
    }
}

// Runs of random samples (with spikes) and noise estimates over every
// half-width, the kept cases and the limits, smoothed as one run and sample
// by sample by the plain formulas. The run's samples sit in a buffer of
// exactly what it may read, so a read past it shows under the sanitizers.
TEST(AdaptiveGaussianSmootherTest, RunsMatchThePlainFormulasForAnyLengthAndWidths)
{
    std::mt19937 random(20261214);
    for (const double perTwoMs : kSamplesPer2ms) {
        const Smoother smoother(perTwoMs);
        const int reach = smoother.getMaxHalfWidth();
        for (const int count : {1, 5, 8, 9, 15, 16, 23, 64, 1001}) {
            SCOPED_TRACE(testing::Message() << perTwoMs << " samples per 2 ms, " << count << " samples");
            const double power = std::uniform_real_distribution<double>(433, 1e5)(random);
            std::vector<double> y(static_cast<std::size_t>(count + 2 * reach));
            std::uniform_int_distribution<int> value(-3000, 3000);
            std::uniform_int_distribution<int> spike(-32768, 32767);
            for (double& sample : y)
                sample = random() % 50 == 0 ? spike(random) : value(random);
            std::vector<double> s(static_cast<std::size_t>(count));
            std::uniform_real_distribution<double> logRatio(std::log(Smoother::kMinRatio),
                                                            std::log(Smoother::kMaxRatio));
            for (double& noise : s) {
                switch (random() % 10) {
                    case 0:
                        noise = Smoother::kMaxVariance * 1.5;  // kept: too noisy
                        break;
                    case 1:
                        noise = power * Smoother::kMinRatio;  // at the lower limit
                        break;
                    case 2:
                        noise = power * Smoother::kMaxRatio;  // at the upper limit
                        break;
                    case 3:
                        noise = power * 1e-7;  // kept: too quiet
                        break;
                    default:
                        noise = power * std::exp(logRatio(random));
                        break;
                }
            }
            std::vector<short> out(static_cast<std::size_t>(count));
            const double* first = y.data() + reach;
            smoother.smoothRun(first, s.data(), count, power, out.data());
            const auto at = [&](int k) { return first[k]; };
            for (int k = 0; k < count; ++k)
                ASSERT_EQ(out[static_cast<std::size_t>(k)],
                          ar::smooth(at, k, s[static_cast<std::size_t>(k)], power, perTwoMs))
                    << "sample " << k << ", noise " << s[static_cast<std::size_t>(k)];
        }
    }
}

}  // namespace

}  // namespace adaptive_gaussian_smoother_test
