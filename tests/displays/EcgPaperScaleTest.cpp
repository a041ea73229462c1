/*
 * Checks the arithmetic that turns seconds, millimetres and sample counts into pixels, without
 * drawing anything. Each test fills a settings struct through one helper, builds a scale from it
 * and reads the results off the scale's fields, baseline() and y(). A signal is passed only where
 * y() or the gain shift is examined; the paper geometry is worked out with a null one.
 */
#include "displays/EcgPaperScale.h"

#include <gtest/gtest.h>

#include "StripFixture.h"

namespace ecg_paper_scale_test {

namespace {

EcgPaperScale::Settings settings(int width, double viewTime, double widthUnit = 1, double heightUnit = 1)
{
    EcgPaperScale::Settings s;
    s.width = width;
    s.height = 400;
    s.viewTime = viewTime;
    s.widthUnit = widthUnit;
    s.heightUnit = heightUnit;
    s.visibleChannels = 1;
    return s;
}

TEST(EcgPaperScaleTest, APictureAlwaysShowsTwentyFiveMillimetresPerSecondOfViewTime)
{
    struct Case {
        int width;
        double view, widthUnit, span, pixelsPer5mm;
        int pixelsPer10mm;
    };
    // The pixel scale follows the view time, not the span: 10 s is 250 mm, or 50 steps of 5 mm, so
    // 1000 pixels give 20 to each, and a width unit of 0.5 halves only the span.
    for (const Case c : {Case{1000, 10, 1, 10, 20, 40},
                         {1000, 4, 1, 4, 50, 100},
                         {1000, 20, 1, 20, 10, 20},
                         {1000, 25, 1, 25, 8, 16},
                         {1000, 10, 0.5, 5, 20, 40},
                         {1000, 3, 1, 3, 200.0 / 3, 133}}) {
        const EcgPaperScale scale(settings(c.width, c.view, c.widthUnit), nullptr);
        EXPECT_DOUBLE_EQ(scale.span, c.span);
        EXPECT_NEAR(scale.pixelsPer5mm, c.pixelsPer5mm, 1e-9) << c.view;
        EXPECT_EQ(scale.pixelsPer10mm, c.pixelsPer10mm) << c.view;
    }
}

TEST(EcgPaperScaleTest, BandsSplitTheHeightAndTheOffsetMovesEveryBaseline)
{
    EcgPaperScale::Settings s = settings(1000, 10);
    s.visibleChannels = 3;
    s.verticalOffsetMm = 2;  // 8 pixels at 40 pixels per 10 mm
    const EcgPaperScale scale(s, nullptr);
    EXPECT_EQ(scale.band, 133);
    EXPECT_EQ(scale.baseline(0), 8 + 66);
    EXPECT_EQ(scale.baseline(2), 8 + 66 + 266);
}

TEST(EcgPaperScaleTest, LargeValuesOfA16BitSignalOnA4KStripKeepTheirSide)
{
    const auto signal = makeSignal(1, 1000, 1);
    // 1 s on 3840 pixels at 20 mm/mV: a 20-mV excursion overflows 32-bit arithmetic.
    const EcgPaperScale scale(settings(3840, 1, 1, 0.5), signal.get());
    EXPECT_EQ(scale.pixelsPer10mm, 1536);
    EXPECT_LT(scale.y(200, std::int64_t{20000}), 200);
    EXPECT_GT(scale.y(200, std::int64_t{-20000}), 200);
    EXPECT_NEAR(200 - scale.y(200, std::int64_t{1000}), 1536 / 0.5 / 1000 * 1000, 2)
        << "1 mV spans 10 mm / height unit";
    EXPECT_EQ(scale.y(200, std::int64_t{1000}), 200 - (((1000LL * scale.valueScale) >> 8) * 1536 >> 16));
}

TEST(EcgPaperScaleTest, AHeadersBitCountShiftsByItsLowFiveBitsWhateverItHolds)
{
    const auto signal = makeSignal(1, 1000, 1);
    // Only bits & 31 counts: -4 gives 28, 36 gives 4, and 32 and the smallest int give 0. A large
    // shift may flatten 1000 counts onto the baseline but must not put them below it.
    for (const auto& [bits, shift] : {std::pair{16, 16}, {-4, 28}, {36, 4}, {32, 0}, {-2147483647 - 1, 0}}) {
        signal->setBits(bits);
        const EcgPaperScale scale(settings(1000, 10), signal.get());
        EXPECT_EQ(scale.bits, shift) << bits;
        EXPECT_EQ(EcgPaperScale::gainShift(signal.get()), shift) << bits;
        EXPECT_LE(scale.y(200, std::int64_t{1000}), 200) << bits;
    }
}

}  // namespace

}  // namespace ecg_paper_scale_test
