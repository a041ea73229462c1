/*
 * Checks what TMinMaxTrendGraphic draws and reports for sets of min/max readings. Each test fills
 * a Readings source, hands the control a pointer to it, calls updateGraphic() and then compares
 * picture pixels, recorded texts or getters with expected values. The fixed time and value limits
 * set in the constructor let a test turn seconds into columns and values into rows by hand.
 * Changes to a source show only after another updateGraphic().
 */
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "TrendFixture.h"
#include "displays/MinMaxTrendGraphic.h"

namespace min_max_trend_graphic_test {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Readings given as (seconds, min, max).
class Readings final : public TMinMaxTrendGraphic::IMinMaxTrendValues {
public:
    explicit Readings(std::vector<std::tuple<double, double, double>> readings) : readings_(std::move(readings)) {}
    int count() override { return static_cast<int>(readings_.size()); }
    TDateTime time(int i) override { return secondsToDays(std::get<0>(at(i))); }
    double min(int i) override { return std::get<1>(at(i)); }
    double max(int i) override { return std::get<2>(at(i)); }
    void add(double seconds, double min, double max) { readings_.emplace_back(seconds, min, max); }

private:
    // The cast turns a negative index into a huge one, so at() throws std::out_of_range for it
    // just as for one past the end.
    const std::tuple<double, double, double>& at(int i) const { return readings_.at(static_cast<std::size_t>(i)); }
    std::vector<std::tuple<double, double, double>> readings_;
};

// The plot runs from column 30 to 292 and from row 0 to 155: one pixel a
// second over 0..262 s, 0.5 pixels a unit over 0..310.
class MinMaxTrendGraphicTest : public TrendFixture<TMinMaxTrendGraphic> {
protected:
    MinMaxTrendGraphicTest()
    {
        // With these limits a reading at s seconds sits at column 30 + s, and row(100) is 155 +
        // trunc(-49.5) = 106.
        control.setTimeLimits(0, secondsToDays(262));
        control.setValueLimits(0, 310);
        control.setNumberFormat("0");
    }
    void show(Readings& readings)
    {
        control.setValues(&readings);
        control.updateGraphic();
    }
    // Rows 155 - trunc(v / 2 - 0.5).
    static int row(double v) { return 155 + static_cast<int>(-v / 2 + 0.5); }
};

TEST_F(MinMaxTrendGraphicTest, EachReadingIsABarWithARingAtEachEnd)
{
    Readings readings({{100, 120, 80}});
    show(readings);
    EXPECT_EQ(pixel(130, row(100)), trendRed);
    // The rings reach two pixels either side of the bar at column 130. Halfway, at value 100,
    // column 132 must stay clear.
    for (double v : {120.0, 80.0}) {
        EXPECT_EQ(pixel(132, row(v)), trendRed) << v;
        EXPECT_EQ(pixel(128, row(v)), trendRed) << v;
    }
    EXPECT_NE(pixel(132, row(100)), trendRed);
}

TEST_F(MinMaxTrendGraphicTest, EqualValuesDrawOneRing)
{
    Readings readings({{100, 100, 100}});
    show(readings);
    // Equal counts mean that no red lies outside the 11 by 11 square centred on the reading.
    EXPECT_EQ(count(QRect(125, row(100) - 5, 11, 11), trendRed), count(control.picture().rect(), trendRed));
    EXPECT_EQ(pixel(132, row(100)), trendRed);
    EXPECT_EQ(pixel(130, row(100) - 2), trendRed);
}

TEST_F(MinMaxTrendGraphicTest, AReadingAtTheSpansStartIsDrawnAndOneAtItsEndIsNot)
{
    control.setTimeLimits(secondsToDays(10), secondsToDays(252));
    Readings readings({{5, 200, 200}, {10, 100, 100}, {252, 150, 150}});
    show(readings);
    // 242 s on 262 pixels: the reading at 10 s is at column 30.
    EXPECT_EQ(pixel(32, row(100)), trendRed);
    EXPECT_EQ(count(control.picture().rect(), trendRed), count(QRect(25, row(100) - 5, 11, 11), trendRed));
}

TEST_F(MinMaxTrendGraphicTest, TheSelectionLabelReadsMinThenMax)
{
    Readings readings({{0, 130, 85}, {90, 120, 80}});
    show(readings);
    QSignalSpy selections(&control, &TrendPanel::selectTime);
    // Column 115 is 85 s, so the nearest reading is the one at 90 s, whose cursor stands at column
    // 120.
    QTest::mouseClick(control.paintBox(), Qt::LeftButton, {}, QPoint(115, 50));
    EXPECT_EQ(selections.count(), 1);
    // The source's min is 120 and its max 80: the pair is reported as given, not sorted.
    EXPECT_EQ(control.selectedMin(), 120);
    EXPECT_EQ(control.selectedMax(), 80);
    EXPECT_EQ(textWith(" -> ").toStdString(), "00:01:30 -> 120 / 80");
    EXPECT_GT(count(QRect(120, 0, 1, 155), 0x3F3F3F), 100);
}

TEST_F(MinMaxTrendGraphicTest, NoCursorBeforeASelectionNorWithoutReadingsInTheSpan)
{
    Readings readings({{0, 130, 85}, {90, 120, 80}});
    show(readings);
    EXPECT_TRUE(textWith(" -> ").isEmpty());
    // Column 30 is time 0, where a selection that merely defaulted to zero would put its cursor.
    EXPECT_EQ(count(QRect(30, 0, 1, 155), 0x3F3F3F), 0);

    control.setSelectedTime(secondsToDays(90));
    control.setTimeLimits(secondsToDays(90), secondsToDays(352));
    // Assigned in place, so the control's pointer stays valid. Both readings now lie before the
    // span's start at 90 s.
    readings = Readings({{0, 130, 85}, {80, 120, 80}});
    control.updateGraphic();
    EXPECT_TRUE(textWith(" -> ").isEmpty());
    EXPECT_EQ(count(control.picture().rect(), trendRed), 0);
    EXPECT_GT(count(QRect(0, 0, 1, 155), 0xFDFDFD), 100);
}

TEST_F(MinMaxTrendGraphicTest, WithoutASourceThePictureIsWhiteWithoutScales)
{
    control.setSelectedTime(0);
    control.updateGraphic();
    EXPECT_TRUE(isWhite());
}

TEST_F(MinMaxTrendGraphicTest, ValueLabelsFallOnMultiplesOfTheOwnersStepAndKeepApart)
{
    // The plot 150 pixels high: the owner's step of 50 is 25 pixels over
    // 0..300 and 12.5 over 0..600.
    const int h = labelHeight();
    // These bounds make the expected steps hold for the font in use: a label fits into 25 pixels
    // but not into 12.5, so over 0..600 only every second multiple of 50 gets one.
    ASSERT_GT(h, 12);
    ASSERT_LT(h, 25);
    control.resize(300, 195);
    control.setScaleInterval(secondsToDays(10), 50);
    Readings readings({});
    control.setValues(&readings);
    for (const auto& [max, every] : {std::pair{300, 50}, {600, 100}}) {
        control.setValueLimits(0, max);
        control.updateGraphic();
        std::vector<int> labels;
        const auto device = texts();
        for (const RecordedText& text : device->texts())
            if (text.topLeft.x() == 0) labels.push_back(text.text.toInt());
        ASSERT_FALSE(labels.empty()) << max;
        for (std::size_t k = 0; k < labels.size(); ++k)
            EXPECT_EQ(labels[k], static_cast<int>(k) * every) << max;
        // The top label's cell would be cut by the picture's edge.
        EXPECT_EQ(labels.back(), max - every);
        // Thinning out the labels leaves the owner's step itself unchanged.
        EXPECT_EQ(control.valueStep(), 50);
    }
}

TEST_F(MinMaxTrendGraphicTest, EveryStyleFollowsTheData)
{
    Readings readings({{100, 120, 80}});
    for (int style : {int{TMinMaxTrendGraphic::gsLine}, 5}) {
        control.setStyle(style);
        show(readings);
        readings.add(200, 140, 90);
        control.updateGraphic();
        // Value 120 lies between the new reading's 140 and 90, so this pixel belongs to its bar.
        EXPECT_EQ(pixel(230, row(120)), trendRed) << style;
        // Drops the added reading, so the next style also starts without a bar at 200 s.
        readings = Readings({{100, 120, 80}});
    }
}

TEST_F(MinMaxTrendGraphicTest, NormalizeSpansBothValuesOfEveryReading)
{
    Readings readings({{0, 120, 80}, {60, 60, 140}, {120, nan, 200}});
    control.setValues(&readings);
    control.setScaleInterval(secondsToDays(10), 10);
    control.normalize();
    // The extremes are 60, a min, and 200, whose partner is nan; each limit lies 10 beyond.
    // Without readings the same margin surrounds zero.
    EXPECT_EQ(control.minValue(), 50);
    EXPECT_EQ(control.maxValue(), 210);
    Readings none({});
    control.setValues(&none);
    control.normalize();
    EXPECT_EQ(control.minValue(), -10);
    EXPECT_EQ(control.maxValue(), 10);
}

TEST_F(MinMaxTrendGraphicTest, ReadingsOutOfOrderOrNotFiniteAreDrawnAsGivenOrSkipped)
{
    Readings readings({{200, 100, 100}, {nan, 100, 100}, {100, nan, 100}, {50, 150, 150}});
    show(readings);
    EXPECT_EQ(pixel(232, row(100)), trendRed);
    EXPECT_EQ(pixel(82, row(150)), trendRed);
    EXPECT_NE(pixel(132, row(100)), trendRed);
    control.setSelectedTime(secondsToDays(110));
    // The reading at 100 s would be nearest to 110 s but has a nan min. Of the others, 50 s is 60
    // s away and 200 s is 90 s away.
    EXPECT_DOUBLE_EQ(control.selectedTime(), secondsToDays(50));
}

}  // namespace

}  // namespace min_max_trend_graphic_test
