/*
 * Checks a low-pass stage that picks its coefficient table from the source's sampling rate when it
 * is constructed and throws at a rate it has no table for. Construction only sets the start
 * position; process() then filters what the source holds, up to half a table length before its
 * end. The results are compared with plain sums over the same source.
 */
#include "signal/filters/ECGLowpassStreamFilter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FilterReference.h"
#include "platform/Exception.h"
#include "platform/Saturate.h"
#include "signal/filters/ECGFilterCoefficients.h"

namespace ecg_lowpass_stream_filter_test {

namespace {

constexpr int kBlock = 4096;

TEST(ECGLowpassStreamFilterTest, TheTableFollowsTheRate)
{
    const struct {
        int rateHz;
        const char* label;
    } cases[] = {{250, "LP62"}, {500, "LP22"}, {800, "LP21"}, {1000, "LP22"}};
    for (const auto& c : cases) {
        TBufferedSignal<short> source(kBlock, 20 * kBlock, 1, c.rateHz);
        TECGLowpassStreamFilter filter(&source);
        // The table is recognised by its length alone, so 500 and 1000 Hz expect the same value.
        EXPECT_EQ(filter.getStage().getLength(), static_cast<int>(ECGFilterCoefficients::table(c.label).size()))
            << c.rateHz;
        EXPECT_EQ(filter.getStage().getDelay(), filter.getStage().getLength() / 2);
    }
}

TEST(ECGLowpassStreamFilterTest, OtherRatesThrowTheirText)
{
    for (int rateHz : {360, 2000}) {
        TBufferedSignal<short> source(kBlock, 20 * kBlock, 1, rateHz);
        try {
            TECGLowpassStreamFilter filter(&source);
            FAIL() << rateHz;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(),
                      "TECGLowpassStreamFilter::TECGLowpassStreamFilter : unsupported signal sampling "
                      "rate (should be 250 or 1000)");
        }
    }
}

TEST(ECGLowpassStreamFilterTest, OverALongerSourceFilteringStartsFiveSecondsBeforeItsEnd)
{
    const struct {
        int seconds;
        // The start is the held count less five seconds, not below 0: 12000 - 5000 = 7000 at 1000
        // Hz.
        int start;
    } cases[] = {{12, 7000}, {5, 0}, {0, 0}};
    for (const auto& c : cases) {
        TBufferedSignal<short> source(kBlock, 20 * kBlock, 2, 1000);
        std::mt19937 random(4);
        appendRandom(source, c.seconds * 1000, random);
        TECGLowpassStreamFilter filter(&source);
        EXPECT_EQ(filter.getStage().getPosition(), c.start) << c.seconds;
        TSignal* output = filter.getOutputSignal();
        // The output already counts the skipped samples, so output n stays aligned with input n.
        EXPECT_EQ(output->getSampleCount(), c.start);
        appendRandom(source, 500, random);
        filter.process();
        // Output n reads input up to n + 11, so with 12500 samples held the output ends at 12489.
        ASSERT_EQ(output->getSampleCount(), source.getSampleCount() - 11);
        const auto table = ECGFilterCoefficients::table("LP22");
        const std::vector<double> lp22(table.begin(), table.end());
        for (int n = c.start; n < output->getSampleCount(); n += 13)
            ASSERT_EQ(output->getSample(1, n), saturatingCast<short>(directConvolution(source, 1, lp22, 11, n))) << n;
    }
}

}  // namespace

}  // namespace ecg_lowpass_stream_filter_test
