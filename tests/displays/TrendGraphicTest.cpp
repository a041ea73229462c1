/*
 * Checks a trend plot by giving it short lists of samples and reading its picture, its texts, its
 * limits and its signals. The samples are written in seconds and handed over in days, the unit of
 * the control's time limits and selection. The fixture's limits make one second one column, so an
 * expected pixel can be worked out by hand. Setters for limits and steps leave the picture as it
 * is, so a test calls updateGraphic before it reads pixels; the show helper does this after
 * attaching the samples.
 */
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "TrendFixture.h"
#include "displays/TrendGraphic.h"
#include "displays/TrendScale.h"

namespace trend_graphic_test {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Samples given as (seconds, value) pairs, or a count that lies.
class Samples final : public TTrendGraphic::ITrendValues {
public:
    explicit Samples(std::vector<std::pair<double, double>> samples) : samples_(std::move(samples)) {}
    // Gives the real size unless claimCount() has set another, which lets a test offer a count
    // that does not match the data.
    int count() override { return countOverride_ ? *countOverride_ : static_cast<int>(samples_.size()); }
    // Converts to days here, so that the lists in the tests can stay in seconds.
    TDateTime time(int i) override { return secondsToDays(at(i).first); }
    double value(int i) override { return at(i).second; }
    void claimCount(int count) { countOverride_ = count; }

private:
    // at() throws on a bad index, so a control that reads beyond the samples makes the test fail
    // instead of passing unnoticed.
    const std::pair<double, double>& at(int i) const { return samples_.at(static_cast<std::size_t>(i)); }
    std::vector<std::pair<double, double>> samples_;
    std::optional<int> countOverride_;
};

// A 300 × 200 control: a 292 × 175 picture whose plot runs from column 30
// to 292 and from row 0 to 155, one pixel a second over 0..262 s and
// 1.55 pixels a unit over 0..100.
class TrendGraphicTest : public TrendFixture<TTrendGraphic> {
protected:
    TrendGraphicTest()
    {
        // 262 s over the 262 columns from 30 to 292 puts second t at column 30 + t.
        control.setTimeLimits(0, secondsToDays(262));
        control.setValueLimits(0, 100);
    }
    // Takes the samples by reference and passes on their address, so they must stay alive while
    // the control may draw or select.
    void show(Samples& samples)
    {
        control.setValues(&samples);
        control.updateGraphic();
    }
};

TEST_F(TrendGraphicTest, ThePaintBoxLiesUnderTheTitleInsideTheBevel)
{
    EXPECT_EQ(control.size(), QSize(300, 200));
    // The box is the control less 8 columns and 25 rows: 300 - 8 = 292 and 200 - 25 = 175.
    EXPECT_EQ(control.paintBox()->geometry(), QRect(4, 20, 292, 175));
    EXPECT_EQ(control.picture().size(), QSize(292, 175));
    control.resize(1, 1);
    // 42 × 25 is what the same margins leave of a 50 × 50 control, so smaller sizes are raised to
    // that.
    EXPECT_EQ(control.paintBox()->geometry(), QRect(4, 20, 42, 25));
}

TEST_F(TrendGraphicTest, TheTitleIsWrittenOnThePanelAboveThePaintBox)
{
    control.setTitle("Nivel ST (mm)");
    RecordingPaintDevice device(control.size());
    // The title is painted by the panel and not in the picture, so the whole widget is rendered
    // instead of using texts().
    control.render(&device);
    const RecordedText* title = device.find("Nivel ST (mm)");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->topLeft, QPoint(5, 2));
}

TEST_F(TrendGraphicTest, TheScalesAreShadedFromWhiteLessTwoTwoTwo)
{
    control.updateGraphic();
    // Labels cover a few pixels of each line.
    EXPECT_GT(count(QRect(0, 0, 1, 155), 0xFDFDFD), 100);
    EXPECT_GT(count(QRect(2, 0, 1, 155), 0xFBFBFB), 100);
    EXPECT_GT(count(QRect(30, 173, 262, 1), 0xFBFBFB), 150);
    // Column 0 has the shade 0xFDFDFD and column 2 is darker; column 1 must already differ from
    // column 0.
    EXPECT_EQ(count(QRect(1, 0, 1, 155), 0xFDFDFD), 0);
}

TEST_F(TrendGraphicTest, SamplesAreDrawnAtTheirMappedPoints)
{
    // The sample (100, 50) goes to column 130 and to row 155 + trunc(-77.5 + 0.5) = 78. Column 180
    // has no sample and tests the joining line; (31, 154) is the first step of the rise from zero.
    Samples samples({{0, 0}, {100, 50}, {200, 50}, {262, 100}});
    show(samples);
    // x = 30 + trunc(t × 1 + 0.5); y = 155 + trunc(v × -1.55 + 0.5).
    for (const QPoint at : {QPoint(130, 78), QPoint(180, 78), QPoint(230, 78), QPoint(31, 154)})
        EXPECT_EQ(pixel(at.x(), at.y()), trendRed) << at.x() << "," << at.y();
}

TEST_F(TrendGraphicTest, NoSampleOrASingleOneDrawsNothingAndASingleOneCanBeSelected)
{
    Samples none({});  // a trend of the live test before its first point
    for (int style : {TTrendGraphic::gsLine, TTrendGraphic::gsBar}) {
        control.setStyle(style);
        show(none);
        EXPECT_EQ(count(control.picture().rect(), trendRed), 0);
    }
    Samples samples({{90, 72}});
    for (int style : {TTrendGraphic::gsLine, TTrendGraphic::gsBar}) {
        control.setStyle(style);
        show(samples);
        EXPECT_EQ(count(control.picture().rect(), trendRed), 0);
    }
    // The only sample is the nearest to any time, so 10 s selects the one at 90 s although nothing
    // is drawn for it.
    control.setSelectedTime(secondsToDays(10));
    EXPECT_DOUBLE_EQ(control.selectedTime(), secondsToDays(90));
    EXPECT_EQ(control.selectedValue(), 72);
}

TEST_F(TrendGraphicTest, TheLineEntersFromThePlotsLeftEdge)
{
    // The sample at -100 s lies outside the limits, but its line to the one at 100 s crosses time
    // 0, so it must be drawn from column 30 and cut off before the scale at column 29.
    Samples samples({{-300, 50}, {-100, 50}, {100, 50}});
    show(samples);
    EXPECT_EQ(pixel(30, 78), trendRed);
    EXPECT_NE(pixel(29, 78), trendRed);
}

TEST_F(TrendGraphicTest, NegativeBarsHangFromTheZeroLine)
{
    control.setValueLimits(-100, 100);
    control.setStyle(TTrendGraphic::gsBar);
    // 200 units on 155 rows are 0.775 rows a unit. Column 100 is 70 s, between two samples of -50,
    // so a bar is expected there from row 78 down to 117.
    Samples samples({{50, -50}, {150, -50}, {250, 0}});
    show(samples);
    // Zero at row 78, -50 at row 117.
    EXPECT_EQ(pixel(100, 80), trendRed);
    EXPECT_EQ(pixel(100, 115), trendRed);
    EXPECT_NE(pixel(100, 70), trendRed);
    EXPECT_NE(pixel(100, 120), trendRed);
}

TEST_F(TrendGraphicTest, DenseSamplesMergeIntoOneStrokeAColumn)
{
    std::vector<std::pair<double, double>> dense;
    // Ten samples fall on each column and alternate between 20 and 80, about rows 125 and 32. Rows
    // 62 and 100 lie between them.
    for (int k = 0; k < 2620; ++k)
        dense.emplace_back(k * 0.1, k % 2 == 0 ? 20 : 80);
    Samples samples(std::move(dense));
    for (int style : {TTrendGraphic::gsLine, TTrendGraphic::gsBar}) {
        control.setStyle(style);
        show(samples);
        // Every column of the plot holds the stroke from 20 to 80.
        EXPECT_EQ(pixel(100, 62), trendRed);
        EXPECT_EQ(pixel(200, 100), trendRed);
    }
}

TEST_F(TrendGraphicTest, TheCursorIsDrawnInExclusiveOrWithItsLabel)
{
    Samples samples({{0, 50}, {90, 72}, {200, 60}});
    show(samples);
    control.setSelectedTime(secondsToDays(91));
    // The selection moves from 91 s to the sample at 90 s, column 120. On white paper a pen of
    // 0xC0C0C0 in exclusive or leaves 0x3F3F3F.
    EXPECT_GT(count(QRect(120, 0, 1, 155), 0x3F3F3F), 100);
    EXPECT_EQ(textWith(" -> ").toStdString(), "00:01:30 -> 72.0");
}

TEST_F(TrendGraphicTest, NoCursorBeforeASelection)
{
    Samples samples({{0, 50}, {90, 72}});
    show(samples);
    EXPECT_EQ(control.selectedTime(), 0);
    // Time 0 is also the value of no selection and maps to column 30, so this is where a cursor
    // would wrongly appear.
    EXPECT_EQ(count(QRect(30, 0, 1, 155), 0x3F3F3F), 0);
    EXPECT_TRUE(textWith(" -> ").isEmpty());
}

TEST_F(TrendGraphicTest, TheNearestSampleIsSelectedAndTheLaterWinsATie)
{
    // Multiplying by 86400 gives the seconds that Samples expects for fractions of a day.
    Samples samples({{0.25 * 86400, 1}, {0.75 * 86400, 2}, {0.9 * 86400, 3}});
    control.setValues(&samples);
    QSignalSpy selections(&control, &TrendPanel::selectTime);
    // 0.5 is equally far from 0.25 and 0.75 and goes to the later one. 0.1 and 2.0 lie outside the
    // samples and go to the first and the last.
    for (const auto& [time, selected] : {std::pair{0.5, 0.75}, {0.1, 0.25}, {2.0, 0.9}}) {
        control.setSelectedTime(time);
        EXPECT_DOUBLE_EQ(control.selectedTime(), selected) << time;
    }
    EXPECT_EQ(selections.count(), 3);
    // Selecting the same sample again, or NaN, emits no signal, so the count stays at three.
    control.setSelectedTime(0.9);
    control.setSelectedTime(nan);
    EXPECT_EQ(selections.count(), 3);
}

TEST_F(TrendGraphicTest, NormalizeUsesTheStepOfTheLastDrawing)
{
    Samples samples({{0, 10}, {100, 60}, {200, nan}});
    control.setValues(&samples);
    // Nothing has been drawn since this step was set, so normalize() widens the range 10..60 by 7
    // on both sides, to 3..67. The NaN sample does not count.
    control.setScaleInterval(secondsToDays(10), 7);
    control.normalize();
    EXPECT_EQ(control.minValue(), 3);
    EXPECT_EQ(control.maxValue(), 67);

    control.setValueLimits(0, 100);
    control.updateGraphic();
    // Drawing replaces the step with a rounded one, worked out from the value range that one
    // label's height covers: labelHeight() rows of the 155 that hold 100 units.
    const double step = trendscale::roundedStep(labelHeight() * 100 / 155.0);
    EXPECT_DOUBLE_EQ(control.valueStep(), step);
    control.normalize();
    EXPECT_DOUBLE_EQ(control.minValue(), 10 - step);
    EXPECT_DOUBLE_EQ(control.maxValue(), 60 + step);
}

TEST_F(TrendGraphicTest, TheTimeStepIsTheFirstOfItsTableToHoldALabel)
{
    // A label of w pixels needs w + 10 pixels: (w + 10) × span / 262 seconds.
    QFont font = QApplication::font();
    font.setPointSize(8);
    const int room = QFontMetrics(font).horizontalAdvance("00:00:00") + 20;
    const double steps[] = {1, 5, 10, 30, 60, 300, 600, 1800, 3600};
    // Stops one short of the end because each step is tested together with its successor.
    for (std::size_t k = 0; k + 1 < std::size(steps); ++k)
        for (const auto& [factor, expected] : {std::pair{0.99, steps[k]}, {1.01, steps[k + 1]}}) {
            // At factor 1 a label's room would last exactly one step. One percent less keeps that
            // step, one percent more needs the next.
            const double span = steps[k] * 262 / room * factor;
            control.setTimeLimits(0, secondsToDays(span));
            control.updateGraphic();
            EXPECT_NEAR(control.timeStep() * 86400, expected, 1e-6) << span << " s";
        }
}

TEST_F(TrendGraphicTest, TheNumpadKeysZoomTheSpanWithinItsLimits)
{
    const double second = secondsToDays(1);
    struct Case {
        double span;
        Qt::Key key;
        double expected;
    };
    // Plus takes 4 s to 3 s and minus takes 4 days to 6. One second and ten days are the ends of
    // the range, where the key changes nothing.
    for (const Case& c : {Case{second, Qt::Key_Plus, second},
                          {4 * second, Qt::Key_Plus, 3 * second},
                          {10.0, Qt::Key_Minus, 10.0},
                          {4.0, Qt::Key_Minus, 6.0}}) {
        control.setTimeLimits(1, 1 + c.span);
        QTest::keyClick(&control, c.key, Qt::KeypadModifier);
        EXPECT_NEAR(control.toTime() - control.fromTime(), c.expected, 1e-12) << c.span;
        // Without a selection the middle stays.
        EXPECT_NEAR((control.toTime() + control.fromTime()) / 2, 1 + c.span / 2, 1e-9);
    }
    // A sample stands at day 1.5 exactly, since a selection moves to the nearest sample.
    Samples samples({{0, 1}, {86400 * 1.5, 2}});
    control.setValues(&samples);
    control.setSelectedTime(1.5);
    control.setTimeLimits(1, 5);
    QTest::keyClick(&control, Qt::Key_Plus, Qt::KeypadModifier);
    // With a selection the new span is centred on it: 4 days shrink to 3, and 1.5 ± 1.5 gives 0 to
    // 3.
    EXPECT_DOUBLE_EQ(control.fromTime(), 0);
    EXPECT_DOUBLE_EQ(control.toTime(), 3);
    // Without the keypad modifier the same key must leave the limits alone.
    QTest::keyClick(&control, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(control.toTime(), 3);
}

TEST_F(TrendGraphicTest, AClickInsideThePlotSelectsAndOneOnItsEdgeDoesNothing)
{
    Samples samples({{0, 50}, {90, 72}, {200, 60}});
    show(samples);
    QSignalSpy selections(&control, &TrendPanel::selectTime);
    // Column 30 is the plot's left edge, which does not count as inside.
    QTest::mouseClick(control.paintBox(), Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_EQ(selections.count(), 0);
    // Column 118 is 88 s, and the nearest sample is the one at 90 s.
    QTest::mouseClick(control.paintBox(), Qt::LeftButton, {}, QPoint(118, 50));
    EXPECT_EQ(selections.count(), 1);
    EXPECT_DOUBLE_EQ(control.selectedTime(), secondsToDays(90));
}

void dragOn(QWidget* box, QPoint from, QPoint to)
{
    QTest::mousePress(box, Qt::LeftButton, {}, from);
    // A move changes no button, hence NoButton, but reports the left one as held, which marks it
    // as part of a drag. It is sent straight to the box between the press and the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), box->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    QTest::mouseRelease(box, Qt::LeftButton, {}, to);
}

TEST_F(TrendGraphicTest, ADragOnAScalePansOrZooms)
{
    struct Case {
        int interaction;
        QPoint from, to;
        double fromTime, toTime, min, max;
    };
    // 73 pixels are a quarter of the 292-pixel paint box (65.5 s) and 35
    // pixels a fifth of its 175 rows (20 units).
    for (const Case& c : {Case{TrendPanel::giPan, {100, 165}, {173, 165}, -65.5, 196.5, 0, 100},
                          {TrendPanel::giZoom, {100, 165}, {173, 165}, 65.5, 196.5, 0, 100},
                          {TrendPanel::giPan, {10, 100}, {10, 65}, 0, 262, -20, 80},
                          {7, {10, 100}, {10, 65}, 0, 262, 20, 80}}) {
        // The limits are set again for each case because the previous drag has moved them.
        control.setTimeLimits(0, secondsToDays(262));
        control.setValueLimits(0, 100);
        control.setInteraction(c.interaction);
        // A pan of 73 columns to the right moves both time limits back by 65.5 s, while a zoom
        // brings both inwards by as much. On the value scale, 35 rows upwards do the same with 20
        // units. The unlisted interaction 7 behaves as a zoom.
        dragOn(control.paintBox(), c.from, c.to);
        EXPECT_NEAR(control.fromTime() * 86400, c.fromTime, 1e-6) << c.interaction;
        EXPECT_NEAR(control.toTime() * 86400, c.toTime, 1e-6) << c.interaction;
        EXPECT_NEAR(control.minValue(), c.min, 1e-9) << c.interaction;
        EXPECT_NEAR(control.maxValue(), c.max, 1e-9) << c.interaction;
    }
    // A press on the plot's edge starts no drag.
    control.setTimeLimits(0, 1);
    dragOn(control.paintBox(), QPoint(30, 100), QPoint(80, 100));
    EXPECT_EQ(control.fromTime(), 0);
}

TEST_F(TrendGraphicTest, ADoubleClickFiresTheEvent)
{
    QSignalSpy clicks(&control, &TrendPanel::dblClick);
    QTest::mouseDClick(control.paintBox(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(TrendGraphicTest, LimitsAloneLeaveThePictureAsItWas)
{
    Samples samples({{0, 50}, {200, 60}});
    show(samples);
    const QImage before = control.picture().copy();
    // These setters store their values without drawing, so a caller can change several and pay for
    // one redraw.
    control.setTimeLimits(0, 1);
    control.setValueLimits(-5, 5);
    control.setScaleInterval(1, 1);
    control.setNumberFormat("0");
    EXPECT_EQ(control.picture(), before);
    control.updateGraphic();
    EXPECT_NE(control.picture(), before);
}

TEST_F(TrendGraphicTest, LimitsAndStepsThatAreNotFiniteAreIgnored)
{
    // One bad argument rejects the whole call: the upper limit must not become 1 when the lower is
    // NaN.
    control.setTimeLimits(nan, 1);
    control.setTimeLimits(0, infinity);
    control.setValueLimits(-infinity, 5);
    control.setScaleInterval(nan, 2);
    control.setScaleInterval(1, infinity);
    EXPECT_EQ(control.fromTime(), 0);
    EXPECT_DOUBLE_EQ(control.toTime(), secondsToDays(262));
    EXPECT_EQ(control.minValue(), 0);
    EXPECT_EQ(control.maxValue(), 100);
    // Both steps keep the values they had before, 10 s and 1, although one argument of each call
    // was valid.
    EXPECT_DOUBLE_EQ(control.timeStep(), secondsToDays(10));
    EXPECT_EQ(control.valueStep(), 1.0);
}

TEST_F(TrendGraphicTest, HugeTinyAndReversedLimitsDrawWithoutHanging)
{
    // The last value is far beyond what a row number can hold, so mapping it must not overflow.
    Samples samples({{0, 50}, {100, 60}, {200, -1e300}});
    control.setValues(&samples);
    control.setSelectedTime(0);
    struct Case {
        double from, to, min, max;
        // True where no scale can be drawn, because the range is reversed or too wide for a
        // double: 1e308 less -1e308 is infinite.
        bool unscaled;
    };
    for (const Case& c : {Case{0, 1e-300, 0, 100, false},
                          {0, 1, 0, 1e-300, false},
                          {-1e308, 1e308, 0, 100, true},
                          {0, 1, -1e308, 1e308, true},
                          {1, 0, 0, 100, true},
                          {0, 1, 100, 0, true},
                          // One unit in the last place apart: a label step that no longer moves the value.
                          {0, 1, 1e20, std::nextafter(1e20, 2e20), false}}) {
        control.setTimeLimits(c.from, c.to);
        control.setValueLimits(c.min, c.max);
        control.updateGraphic();
        // The first column's shade shows whether the scales were drawn; a range of 1e-300 is tiny
        // but still valid.
        EXPECT_EQ(count(QRect(0, 0, 1, 155), 0xFDFDFD) == 0, c.unscaled)
            << c.from << ".." << c.to << ", " << c.min << ".." << c.max;
    }
}

TEST_F(TrendGraphicTest, BadSamplesAreSkippedAndNeverReadBeyondTheCount)
{
    // Two samples have a NaN in the value or the time, and the one at 120 s comes after 150 s and
    // so goes back in time.
    Samples samples({{0, 50}, {50, nan}, {100, 50}, {nan, 50}, {150, 50}, {120, 90}, {220, 50}});
    show(samples);
    EXPECT_EQ(pixel(180, 78), trendRed);
    // Column 80 is the sample at 50 s, whose value is NaN: the line breaks there instead of
    // bridging the gap.
    EXPECT_NE(pixel(80, 78), trendRed);
    // Samples with NaN cannot be selected either: of the rest, 0 s is 49 s away and 100 s is 51 s
    // away.
    control.setSelectedTime(secondsToDays(49));
    EXPECT_DOUBLE_EQ(control.selectedTime(), 0);
    // A negative count is treated as no samples, so the trace goes and the start and end times are
    // 0.
    samples.claimCount(-3);
    control.updateGraphic();
    EXPECT_EQ(count(control.picture().rect(), trendRed), 0);
    control.setSelectedTime(1);
    EXPECT_EQ(control.startTime(), 0);
    EXPECT_EQ(control.endTime(), 0);
}

}  // namespace

}  // namespace trend_graphic_test
