/*
 * Checks a four-scale wavelet transform whose scales are signals computed from a source signal by
 * fixed antisymmetric filters. The filter tables are first rebuilt from a short high-pass and
 * low-pass pair and compared exactly. The transform is then fed constants and steps, whose
 * responses follow from the filter taps, including at block edges and past the end, where the
 * source reads as zeros. A last chain puts a resampled view between a growing recording and the
 * transform.
 */
#include "signal/wavelets/ECGWaveletTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/core/ResampledSignal.h"
#include "signal/core/VectorPropio.h"
#include "signal/wavelets/WaveletFilters.h"

namespace ecg_wavelet_transform_test {

namespace {

// h with `zeros` zeros between its taps.
VectorPropio dilated(const VectorPropio& taps, int zeros)
{
    // Each pass puts one zero between neighbouring taps, so the gaps grow 0, 1, 3, 7. The argument
    // must be one of these; 0 returns the taps unchanged.
    VectorPropio v = taps;
    for (int z = 1; z <= zeros; z = 2 * z + 1)
        v = VectorPropio::upsample(v);
    return v;
}

TEST(WaveletFiltersTest, EachScaleIsTheDilatedHighPassSmoothedByEveryFinerLowPass)
{
    const double h[] = {0.125, 0.375, 0.375, 0.125};
    const double g[] = {-2.0, 2.0};
    for (int k = 1; k <= WaveletFilters::kScaleCount; ++k) {
        const int zeros = (1 << (k - 1)) - 1;
        VectorPropio expected = dilated(VectorPropio(g, 2), zeros);
        // For scale 3 there are 3 zeros, so the high-pass spans 5 taps; smoothing with the
        // low-pass at 0 and 1 zeros makes it 8 and then 14.
        for (int z = 0; z < zeros; z = 2 * z + 1)
            expected = VectorPropio::convolve(expected, dilated(VectorPropio(h, 4), z));
        const WaveletFilters::Filter& filter = WaveletFilters::kFilters[static_cast<std::size_t>(k - 1)];
        ASSERT_EQ(filter.length, expected.getCount()) << "scale 2^" << k;
        EXPECT_EQ(filter.delay, filter.length / 2);
        double sum = 0.0;
        for (int j = 0; j < filter.length; ++j) {
            EXPECT_EQ(filter.coefficients[j], *expected.at(j)) << "scale 2^" << k << " tap " << j;
            // Antisymmetric taps cancel in pairs, which is why a constant input gives zero.
            EXPECT_EQ(filter.coefficients[j], -filter.coefficients[filter.length - 1 - j]);
            // Low-pass taps are multiples of 1/8 and the high-pass taps are 2, so three smoothings
            // give multiples of 2/512 = 1/256. Doubles hold these exactly, which lets the tests
            // compare with EXPECT_EQ.
            EXPECT_EQ(std::fmod(filter.coefficients[j] * 256, 1.0), 0.0);
            sum += filter.coefficients[j];
        }
        EXPECT_EQ(sum, 0.0);
    }
    EXPECT_EQ(WaveletFilters::kFilters[0].length, 2);
    EXPECT_EQ(WaveletFilters::kFilters[1].length, 6);
    EXPECT_EQ(WaveletFilters::kFilters[2].length, 14);
    EXPECT_EQ(WaveletFilters::kFilters[3].length, 30);
}

class ECGWaveletTransformTest : public ::testing::Test {
protected:
    static constexpr int kBlock = 64;
    static constexpr int kCount = 300;

    ECGWaveletTransformTest() : source(kBlock, 1 << 12, 1, 250) {}

    // A plain function pointer takes only lambdas without captures; kBlock can still be used in
    // them because it is a static constant.
    void fill(double (*value)(int))
    {
        std::vector<short> samples(kCount);
        for (int i = 0; i < kCount; ++i)
            samples[static_cast<std::size_t>(i)] = static_cast<short>(value(i));
        const short* channels[] = {samples.data()};
        source.appendChannelData(channels, kCount);
    }

    // getSamples delivers doubles, so fractions survive that getSample would cut off.
    std::vector<double> scale(TWaveletTransform& transform, int index)
    {
        std::vector<double> out(kCount);
        transform.getScale(index)->getSamples(0, 0, kCount, out.data());
        return out;
    }

    TBufferedSignal<short> source;
};

TEST_F(ECGWaveletTransformTest, HasFourScalesOverTheSourceAndNothingElse)
{
    fill([](int) { return 0.0; });
    TECGWaveletTransform<short> transform(&source);
    EXPECT_EQ(transform.getScale(-1), nullptr);
    EXPECT_EQ(transform.getScale(4), nullptr);
    for (int i = 0; i < 4; ++i) {
        TSignal* scale = transform.getScale(i);
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->getSampleRate(), 250);
        EXPECT_EQ(scale->getSampleCount(), kCount);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(scale, transform.getScale(j));
    }
}

// 15 is the delay of the longest filter, 30 / 2, so within these bounds no scale reaches outside
// the samples.
TEST_F(ECGWaveletTransformTest, AConstantGivesZeroAwayFromTheEnds)
{
    fill([](int) { return 1234.0; });
    TECGWaveletTransform<short> transform(&source);
    for (int i = 0; i < 4; ++i) {
        const std::vector<double> values = scale(transform, i);
        for (int n = 15; n < kCount - 15; ++n)
            ASSERT_EQ(values[static_cast<std::size_t>(n)], 0.0) << "scale " << i << " sample " << n;
        EXPECT_NE(values[kCount - 1], 0.0);  // the zeros after the end take part
    }
}

// A step at stepAt shows on every scale centred on the sample before it, over
// stepAt − delay to stepAt − 2 + delay, deepest there with the sum of the
// filter's first half times the step.
void expectStepResponses(TWaveletTransform& transform, int stepAt, int count, double height)
{
    for (int i = 0; i < 4; ++i) {
        const WaveletFilters::Filter& filter = WaveletFilters::kFilters[static_cast<std::size_t>(i)];
        std::vector<double> values(static_cast<std::size_t>(count));
        transform.getScale(i)->getSamples(0, 0, count, values.data());
        // On the second scale the first three taps are -0.25, -0.75 and -0.5, so a step of 1 goes
        // down to -1.5 and a step of 3 to -4.5.
        double firstHalf = 0.0;
        for (int j = 0; j < filter.delay; ++j)
            firstHalf += filter.coefficients[j];
        const int centre = stepAt - 1;
        EXPECT_EQ(values[static_cast<std::size_t>(centre)], height * firstHalf) << "scale " << i;
        // The last delay samples see the zeros after the end.
        for (int n = 0; n < count - filter.delay; ++n) {
            const double value = values[static_cast<std::size_t>(n)];
            // For a step at 100 the range is sample 99 alone with delay 1, 97 to 101 with delay 3,
            // and 85 to 113 with delay 15.
            if (n >= stepAt - filter.delay && n <= stepAt - 2 + filter.delay) {
                EXPECT_LT(value, 0.0) << "scale " << i << " sample " << n;
                // The response mirrors about the centre because the taps are antisymmetric.
                EXPECT_EQ(value, values[static_cast<std::size_t>(2 * centre - n)]) << "scale " << i << " sample " << n;
            } else {
                ASSERT_EQ(value, 0.0) << "scale " << i << " sample " << n;
            }
        }
    }
}

TEST_F(ECGWaveletTransformTest, AUnitStepShowsAtSample99OnEveryScale)
{
    fill([](int i) { return i >= 100 ? 1.0 : 0.0; });
    TECGWaveletTransform<short> transform(&source);
    const std::vector<double> finest = scale(transform, 0);
    // The finest scale is 2 (x(n) - x(n + 1)), so an upward step shows as a negative value one
    // sample early.
    for (int n = 0; n < kCount - 1; ++n)
        ASSERT_EQ(finest[static_cast<std::size_t>(n)], n == 99 ? -2.0 : 0.0) << n;
    EXPECT_EQ(finest[kCount - 1], 2.0);  // 2 (x(n) − 0) past the end
    expectStepResponses(transform, 100, kCount, 1.0);
}

TEST_F(ECGWaveletTransformTest, ScalesHaveNoEdgesAtBlockBoundariesAndSampleTruncates)
{
    // The step falls between samples 127 and 128, so the wider responses combine samples from two
    // blocks; a filter restarting at the edge would break the symmetry checked below.
    fill([](int i) { return i >= 2 * kBlock ? 3.0 : 0.0; });  // the step on a block edge
    TECGWaveletTransform<short> transform(&source);
    expectStepResponses(transform, 2 * kBlock, kCount, 3.0);
    EXPECT_EQ(transform.getScale(1)->getSample(0, 2 * kBlock - 1), -4);  // -4.5
    double value = 0.0;
    transform.getScale(1)->getSamples(0, 2 * kBlock - 1, 1, &value);
    EXPECT_EQ(value, -4.5);
}

// The classification's chain, over a recording that is still growing.
TEST(ECGWaveletTransformOverResampledTest, FollowsAGrowingRecordingThroughTheResampledView)
{
    TBufferedSignal<short> recording(256, 1 << 14, 1, 1000);
    TResampledSignal<short> view(&recording, 250);
    TECGWaveletTransform<short> transform(&view);
    std::vector<short> samples;
    const auto append = [&](int count) {
        std::vector<short> piece(static_cast<std::size_t>(count));
        for (auto& value : piece) {
            // The running size of samples is the absolute position, so the step stays at 1500
            // however the appends are cut.
            value = static_cast<short>(samples.size() >= 1500 ? 400 : 0);
            samples.push_back(value);
        }
        const short* channels[] = {piece.data()};
        recording.appendChannelData(channels, count);
    };
    append(1000);
    // The scale is fetched once and read again after the second append, so its count and values
    // must follow the recording without a new getScale.
    TSignal* scale = transform.getScale(0);
    EXPECT_EQ(scale->getSampleCount(), 250);
    EXPECT_EQ(scale->getSample(0, 249), 0);
    append(1000);  // the step at 1500 (375 at 250 Hz) arrives
    ASSERT_EQ(scale->getSampleCount(), 500);
    EXPECT_EQ(scale->getSample(0, 373), 0);
    // 2 (0 - 400) = -800, one sample before the step at 375.
    EXPECT_EQ(scale->getSample(0, 374), -800);
    EXPECT_EQ(scale->getSample(0, 375), 0);
    // The last sample has no successor yet, so zero stands in and gives 2 (400 - 0) = 800.
    EXPECT_EQ(scale->getSample(0, 499), 800);
}

}  // namespace

}  // namespace ecg_wavelet_transform_test
