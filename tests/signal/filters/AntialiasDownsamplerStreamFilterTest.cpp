/*
 * Checks the anti-alias downsampler from three sides: the frequency response of its display
 * window, the timing and centring of its outputs, and their exact values against a tap-by-tap
 * reference. Each streaming test connects the signals, gives the input position to start from,
 * then alternates appending and process(), which carries on from the position it last reached. An
 * output needs more than half + factor samples beyond its input position, and the expected counts
 * follow from that rule.
 */
#include "signal/filters/AntialiasDownsamplerStreamFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "FilterReference.h"
#include "platform/Exception.h"
#include "platform/Saturate.h"
#include "signal/core/BufferedSignal.h"

namespace antialias_downsampler_stream_filter_test {

namespace {

using Downsampler = TAntialiasDownsamplerStreamFilter<short, short>;

std::vector<double> displayTaps()
{
    // Kept in a local so that both pointers below come from one object, still alive while the
    // vector copies the taps.
    const VectorPropio window = Downsampler::displayWindow();
    return std::vector<double>(window.getData(), window.getData() + window.getCount());
}

// |H(f)| of the window at 1000 Hz.
double gainAt(const std::vector<double>& taps, double frequencyHz)
{
    // Direct evaluation of the transform: at 250 Hz, for example, successive taps are a quarter
    // turn apart. The window's delay only turns the phase, which abs() drops.
    std::complex<double> sum = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k)
        sum += taps[k] * std::polar(1.0, -2.0 * std::numbers::pi * frequencyHz * static_cast<double>(k) / 1000.0);
    return std::abs(sum);
}

TEST(AntialiasDownsamplerStreamFilterTest, DisplayWindowMeetsItsResponse)
{
    const std::vector<double> taps = displayTaps();
    ASSERT_EQ(taps.size(), 29u);
    double sum = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k) {
        // Symmetry about tap 14 is what gives every frequency the same delay, so centred outputs
        // keep their timing. The size assertion above keeps 28 - k in range.
        EXPECT_EQ(taps[k], taps[28 - k]) << "tap " << k;
        sum += taps[k];
    }
    // The sum of the taps is the gain at 0 Hz.
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(taps[14], 0.3979277402170436);
    EXPECT_EQ(taps[0], -0.000303319654414908);

    for (int f = 0; f <= 125; ++f)
        EXPECT_NEAR(gainAt(taps, f), 1.0, 0.001) << f << " Hz";
    // 250 Hz is half the output rate of 500 Hz; the response falls through the transition around
    // it.
    EXPECT_NEAR(gainAt(taps, 150), 0.97, 0.005);
    EXPECT_NEAR(gainAt(taps, 200), 0.49, 0.005);
    EXPECT_NEAR(gainAt(taps, 250), 0.027, 0.0005);
    // After halving the rate, a component at f folds to 500 - f, so 300 to 500 Hz would land on 0
    // to 200 Hz if it were not removed here.
    for (int f = 300; f <= 500; ++f)
        EXPECT_LT(gainAt(taps, f), 0.001) << f << " Hz";
}

// The display path's set-up: 1000 Hz in, factor 2, started at the input's
// current sample count.
class DisplayDownsamplerTest : public ::testing::Test {
protected:
    DisplayDownsamplerTest()
        : input(64, 8192, 2, 1000), output(64, 4096, 2, 500), downsampler(Downsampler::displayWindow(), 2)
    {
        // The input is left to each test, because the start position depends on what was appended
        // before connecting.
        downsampler.setOutput(&output);
    }

    void append(const std::vector<short>& values)
    {
        // Both channels share the same data, one pointer for each of the input's two channels.
        const short* table[] = {values.data(), values.data()};
        input.appendChannelData(table, static_cast<int>(values.size()));
    }

    // The signals are declared before the downsampler, which is given pointers to them, so they
    // are destroyed after it.
    TBufferedSignal<short> input;
    TBufferedSignal<short> output;
    Downsampler downsampler;
};

TEST_F(DisplayDownsamplerTest, NothingUntilMoreThanHalfPlusFactorSamplesLieBeyondTheStart)
{
    append(std::vector<short>(100, 1000));
    downsampler.setInput(&input, input.getSampleCount());
    EXPECT_EQ(downsampler.getHalf(), 14);
    EXPECT_EQ(downsampler.getFactor(), 2);

    append(std::vector<short>(16, 1000));  // half + factor beyond the start
    downsampler.process();
    EXPECT_EQ(output.getSampleCount(), 0);
    EXPECT_EQ(downsampler.getPosition(), 100);

    // The 17th sample beyond the start releases one output, and the position moves on by the
    // factor, from 100 to 102.
    append({1000});
    downsampler.process();
    ASSERT_EQ(output.getSampleCount(), 1);
    EXPECT_EQ(downsampler.getPosition(), 102);
    // A steady level passes (the window sums to 1 up to rounding).
    EXPECT_NEAR(output.getSample(0, 0), 1000, 1);

    // The range given does not matter: the call returns the position already reached and adds no
    // output.
    EXPECT_EQ(downsampler.processRange(0, 1000), 102);
    EXPECT_EQ(output.getSampleCount(), 1);
}

// Output n is centred on input start + 2n: an impulse on an even offset
// lands on one output with the centre tap, its even neighbours on the next.
TEST_F(DisplayDownsamplerTest, OutputsAreCentredOnEverySecondInputFromTheStart)
{
    // An odd start shows that the outputs count from the start and not from even input positions.
    append(std::vector<short>(3, 0));
    downsampler.setInput(&input, 3);
    std::vector<short> impulse(80, 0);
    impulse[20] = 10000;  // input 23 = start + 2 × 10
    append(impulse);
    downsampler.process();
    const std::vector<double> taps = displayTaps();
    ASSERT_GE(output.getSampleCount(), 20);
    for (int n = 0; n < output.getSampleCount(); ++n) {
        // Output 10 meets the impulse with tap 14, output 11 with tap 16. Only outputs 3 to 17 see
        // it at all, which the 20 outputs asserted above cover.
        const int tap = 14 + 2 * (n - 10);  // input 23 read at output n
        const double expected = tap >= 0 && tap < 29 ? 10000.0 * taps[static_cast<std::size_t>(tap)] : 0.0;
        // The cast truncates as the 16-bit output does: the centre tap gives 3979.27…, stored as
        // 3979.
        EXPECT_EQ(output.getSample(0, n), static_cast<int>(expected)) << "output " << n;
    }
}

// The comparison starts at output 20, centred on input 40, whose taps reach back only to input 26.
// The tolerance of 3 leaves room for a gain error of 0.001 on an amplitude of 2000 and for
// truncation.
TEST_F(DisplayDownsamplerTest, ASineBelowTheBandEdgeKeepsItsPhase)
{
    downsampler.setInput(&input, 0);
    std::vector<short> sine(2000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<short>(std::lround(2000.0 * std::sin(2.0 * std::numbers::pi * 40.0 * i / 1000.0)));
    for (std::size_t i = 0; i < sine.size(); i += 100) {
        append(std::vector<short>(sine.begin() + static_cast<long>(i), sine.begin() + static_cast<long>(i) + 100));
        downsampler.process();
    }
    // Away from the zeros before the start, output n is input 2n.
    for (int n = 20; n < output.getSampleCount(); ++n)
        EXPECT_NEAR(output.getSample(0, n), sine[static_cast<std::size_t>(2 * n)], 3) << "output " << n;
}

// The runs the filter reads give the one-getSample-per-tap sums, saturated,
// for any window, factor, start and way of feeding.
TEST(AntialiasDownsamplerStreamFilterTest, OutputsAreTheSaturatedDirectSums)
{
    struct Case {
        int length;
        int factor;
        int start;
        double scale;  // beyond 1 drives outputs past the 16-bit range
    };
    // Besides the display window's length these cover an even length, a single tap, an empty
    // window and a factor above half the length. The 29-tap cases share one seed, so they differ
    // only in start and scale.
    const Case cases[] = {{29, 2, 0, 1.0}, {29, 2, 5, 1.0}, {30, 3, 2, 1.0}, {7, 4, 1, 1.0},
                          {1, 2, 0, 1.0},  {0, 2, 0, 1.0},  {29, 2, 1, 40.0}};
    std::mt19937 random(11);
    for (const Case& test : cases) {
        std::vector<double> taps = randomCoefficients(test.length, static_cast<unsigned>(test.length + test.factor));
        for (double& tap : taps)
            tap *= test.scale;
        TBufferedSignal<short> input(64, 16384, 2, 1000);
        TBufferedSignal<short> output(64, 16384, 2, 500);
        appendRandom(input, test.start, random);
        Downsampler downsampler(VectorPropio(taps.data(), test.length), test.factor);
        downsampler.setInput(&input, test.start);
        downsampler.setOutput(&output);
        // Together 7754 samples, fewer than the 16384 the input is sized for, so the reference can
        // still read the earliest ones after the loop.
        for (int size : {1, 2, 15, 16, 17, 100, 2600, 3, 5000}) {
            appendRandom(input, size, random);
            downsampler.process();
        }
        const int half = test.length / 2;
        // The division below rounds up, as one pending sample is enough for an output: with length
        // 29 and start 5, 7759 inputs leave 7738 pending and give 3869 outputs.
        const int pending = input.getSampleCount() - (half + test.factor) - test.start;
        ASSERT_EQ(output.getSampleCount(), (pending + test.factor - 1) / test.factor) << "length " << test.length;
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < output.getSampleCount(); ++n) {
                const double y = directConvolution(input, c, taps, half, test.start + n * test.factor);
                ASSERT_EQ(output.getSample(c, n), saturatingCast<short>(y))
                    << "length " << test.length << " factor " << test.factor << " output " << n;
            }
    }
}

TEST(AntialiasDownsamplerStreamFilterTest, RefusesFactorsBelowOne)
{
    try {
        Downsampler downsampler(Downsampler::displayWindow(), 0);
        // Reached only if the constructor accepts the factor 0.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "TAntialiasDownsamplerStreamFilter : el factor debe ser mayor que 0");
    }
}

}  // namespace

}  // namespace antialias_downsampler_stream_filter_test
