/*
 * Checks a filter that fits a parabola around each sample and outputs the fit there. Short vectors
 * become a one-channel buffered signal, a generated signal applies the filter to it, and its
 * samples are compared with the input itself or with an independent reference fit.
 */
#include "signal/filters/SquareFitFilter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "AdaptiveGaussianReference.h"
#include "signal/core/BufferedSignal.h"
#include "signal/core/GeneratedSignal.h"

namespace square_fit_filter_test {

namespace {

constexpr int kBlock = 64;

std::unique_ptr<TBufferedSignal<short>> signalOf(const std::vector<short>& values)
{
    // The capacity is the next multiple of the block above the value count, so 200 values get 256
    // places and 300 get 320.
    auto signal = std::make_unique<TBufferedSignal<short>>(
        kBlock, (static_cast<int>(values.size()) / kBlock + 1) * kBlock, 1, 250);
    const short* table[] = {values.data()};
    signal->appendChannelData(table, static_cast<int>(values.size()));
    return signal;
}

// A least-squares parabola through points of a parabola is that parabola. The loop skips length /
// 2 samples at both ends, where the window would take in zeros from outside; for length 39 it
// checks 19 to 180.
TEST(SquareFitFilterTest, AParabolaComesBackExactlyAwayFromTheEnds)
{
    for (int length : {9, 19, 39}) {
        std::vector<short> values;
        for (int j = 0; j < 200; ++j) {
            const int t = j - 100;
            values.push_back(static_cast<short>(3 + 2 * t + t * t));
        }
        const auto source = signalOf(values);
        TSquareFitFilter<short, short> fit(length);
        TGeneratedSignal<short, short> reference(source.get(), &fit);
        for (int j = length / 2; j < 200 - length / 2; ++j)
            ASSERT_EQ(reference.getSample(0, j), values[static_cast<std::size_t>(j)]) << length << " " << j;
    }
}

TEST(SquareFitFilterTest, EveryOutputIsTheCentredFitWithZerosOutsideTheSignal)
{
    std::mt19937 random(2);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<short> values(300);
    for (short& v : values)
        v = static_cast<short>(value(random));
    const auto source = signalOf(values);
    // The even length 10 has the half-width 5, from the same integer division as the odd ones.
    for (int length : {9, 10, 39}) {
        TSquareFitFilter<short, short> fit(length);
        EXPECT_EQ(fit.getFit().getHalf(), length / 2);
        TGeneratedSignal<short, short> reference(source.get(), &fit);
        const auto at = [&](int i) {
            return i >= 0 && i < 300 ? static_cast<double>(values[static_cast<std::size_t>(i)]) : 0.0;
        };
        for (int j = 0; j < 300; ++j)
            ASSERT_EQ(reference.getSample(0, j), adaptive_reference::squareFit(at, j, length)) << length << " " << j;
    }
}

}  // namespace

}  // namespace square_fit_filter_test
