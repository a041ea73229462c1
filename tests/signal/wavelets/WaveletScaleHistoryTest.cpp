/*
 * Checks how a history of four wavelet scales hands back its samples as integers and sums their
 * squares over a window. Values come in either by append, scale by scale, or from four source
 * signals that the history reads after update. Reads outside what is held must give 0, and the
 * window sums are compared with sums computed straight from the input.
 */
#include "signal/wavelets/WaveletScaleHistory.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "signal/core/BufferedSignal.h"

namespace wavelet_scale_history_test {

namespace {

TEST(WaveletScaleHistory, ReadsValuesAsTheirTruncatedIntegers)
{
    TWaveletScaleHistory history(8);
    // Truncation goes towards zero, so -3.7 reads -3 and not -4. Values beyond the int range stop
    // at its limits, and NAN reads 0.
    const std::vector<double> values = {-3.7, 3.7, 1e12, -1e12, NAN, 5};
    history.append(1, values.data(), static_cast<int>(values.size()));
    EXPECT_EQ(history.getCount(1), 6);
    EXPECT_EQ(history.value(1, 0), -3);
    EXPECT_EQ(history.value(1, 1), 3);
    EXPECT_EQ(history.value(1, 2), INT_MAX);
    EXPECT_EQ(history.value(1, 3), INT_MIN);
    EXPECT_EQ(history.value(1, 4), 0);
    EXPECT_EQ(history.value(1, 5), 5);
    EXPECT_EQ(history.value(1, -1), 0);
    EXPECT_EQ(history.value(1, 6), 0);  // not there yet
    EXPECT_EQ(history.value(0, 0), 0);  // another scale
}

TEST(WaveletScaleHistory, ReadsOlderValuesFromItsSource)
{
    // A ring of 4 over scale signals of 40: the older values come from the signals.
    std::vector<std::unique_ptr<TBufferedSignal<double>>> scales;
    std::array<TSignal*, 4> sources{};
    for (int k = 0; k < 4; ++k) {
        scales.push_back(std::make_unique<TBufferedSignal<double>>(4, 40, 2, 250));
        sources[k] = scales.back().get();
    }
    std::vector<double> channel0(30);
    std::vector<double> channel1(30);
    for (int n = 0; n < 30; ++n) {
        channel0[n] = n + 0.5;
        channel1[n] = -10.0 * n - 0.5;
    }
    // Channel 1 is the one read later: -10 * n - 0.5 truncates to -10 * n, so n = 3 gives -30.5
    // and reads -30. Reading channel 0 by mistake would give 3.
    const double* rows[] = {channel0.data(), channel1.data()};
    for (auto& scale : scales)
        scale->appendChannelData(rows, 30);

    TWaveletScaleHistory history(3);
    history.setSource(sources, 1);
    history.update();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(history.getCount(k), 30);
        for (int n = 0; n < 30; ++n)
            EXPECT_EQ(history.value(k, n), -10 * n) << k << " " << n;
    }
    // Values that have left the source's ring read 0 as they do there.
    for (auto& scale : scales)
        scale->appendChannelData(rows, 30);
    history.update();
    // After 60 samples a ring of 40 holds 20 to 59. Sample 5 is gone, 25 is still from the first
    // batch, and 59 is number 29 of the second, hence -290.
    EXPECT_EQ(history.value(3, 5), 0);
    EXPECT_EQ(history.value(3, 25), -250);
    EXPECT_EQ(history.value(3, 59), -290);
}

TEST(WaveletScaleHistory, SlidingEnergiesEqualTheDirectSumsIn64Bits)
{
    // Full-scale artefact: 2^20 squared, a thousand times, is far beyond 32 bits.
    TWaveletScaleHistory history(4096);
    std::vector<double> values(3000);
    // The signs vary but must vanish in the squares; the drop at 1500 makes large energies leave
    // the window while small ones enter.
    for (int n = 0; n < 3000; ++n)
        values[n] = (n % 7 == 0 ? -1 : 1) * (n < 1500 ? 1048576.0 : n % 100);
    for (int k = 0; k < 4; ++k)
        history.append(k, values.data(), 3000);
    auto direct = [&](int from, int to) {
        long long sum = 0;
        for (int n = std::max(from, 0); n < to; ++n) {
            const long long v = static_cast<long long>(values[n]);
            sum += v * v;
        }
        return sum;
    };
    EXPECT_EQ(history.energies(-1000, 0)[2], 0);
    // The step varies from 50 to 52 (50, 102, 152, 204), so successive windows overlap by uneven
    // amounts. Those with to below 1000 start before sample 0 and sum only what exists.
    for (int to = 50; to <= 3000; to += 50 + to % 3) {
        const auto& energies = history.energies(to - 1000, to);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(energies[k], direct(to - 1000, to)) << to;
    }
    // Asks for an early window after the late ones, so the sum must also be right when the window
    // moves backwards.
    EXPECT_EQ(history.energies(0, 1000)[0], 1000LL * 1048576 * 1048576);
}

}  // namespace

}  // namespace wavelet_scale_history_test
