// The gauge clamps its position to its range and never shows Qt's busy bar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include "displays/VisibleColour.h"
#include "support/RecordingPaintDevice.h"
#include "ui/common/Gauge.h"

namespace gauge_test {

TEST(GaugeTest, ThePositionIsClampedToTheRangeAndAnEmptyRangeShowsAnEmptyBar)
{
    struct Case {
        int max;
        int progress;
        int shownMin, shownMax, shownValue;
    };
    const Case cases[] = {
        {172, 86, 0, 172, 86},    // inside
        {172, 250, 0, 172, 172},  // above: full, not the old value
        {172, -5, 0, 172, 0},     // below
        {0, 40, 0, 1, 0},         // no extent: empty, never busy (0..0)
        {-3, 40, 0, 1, 0},
    };
    for (const Case& c : cases) {
        Gauge gauge;
        gauge.setProgress(50);
        gauge.setMaxValue(c.max);
        gauge.setProgress(c.progress);
        EXPECT_EQ(gauge.minimum(), c.shownMin) << c.max << " " << c.progress;
        EXPECT_EQ(gauge.maximum(), c.shownMax) << c.max << " " << c.progress;
        EXPECT_EQ(gauge.value(), c.shownValue) << c.max << " " << c.progress;
        EXPECT_EQ(gauge.progress(), c.progress);
    }
}

TEST(GaugeTest, ANewMaximumClampsThePositionAgain)
{
    Gauge gauge;
    gauge.setProgress(150);
    EXPECT_EQ(gauge.value(), 100);
    gauge.setMaxValue(200);
    EXPECT_EQ(gauge.value(), 150);
    gauge.setMaxValue(120);
    EXPECT_EQ(gauge.value(), 120);
}

// The heart-rate gauges write their percentage over the bar: wherever the bar ends, the text stands out from
// what is drawn behind it, in the windows' style.
TEST(GaugeTest, ThePercentageReadsOnItsOwnPatchWhereverTheBarEnds)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_NE(fusion, nullptr);
    Gauge gauge;
    gauge.setStyle(fusion.get());
    gauge.resize(160, 20);
    for (int progress = 0; progress <= 100; progress += 5) {
        gauge.setProgress(progress);
        RecordingPaintDevice device(gauge.size());
        gauge.render(&device);
        const QString percent = QString::number(progress) + "%";
        bool found = false;
        for (const RecordedText& text : device.texts()) {
            if (!text.text.contains(percent)) continue;
            found = true;
            EXPECT_EQ(text.backgroundMode, Qt::OpaqueMode) << progress;
            EXPECT_GE(displays::contrastRatio(text.pen.rgb(), text.background.rgb()), 4.5) << progress;
        }
        EXPECT_TRUE(found) << progress;
    }
}

}  // namespace gauge_test
