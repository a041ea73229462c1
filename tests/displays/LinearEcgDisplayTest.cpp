/*
 * Drives the strip's interactive side: defaults, limits, scrolling, zooming, selection, mouse and
 * caliper. Tests that need a recording attach a synthetic signal, add beats, set a view and a
 * start, then send Qt events straight to the widget and read back its state, its signals through
 * QSignalSpy, or its pixels. Expected positions rest on a picture 1000 pixels wide, so a 10-s span
 * has 100 columns to the second. Setting the start can itself move the scroll bar and fire
 * signals, so the order of setting view, start and spy matters.
 */
#include "displays/LinearEcgDisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "StripFixture.h"
#include "support/RecordingPaintDevice.h"

namespace linear_ecg_display_test {

namespace {

class LinearEcgDisplayTest : public StripTest {
protected:
    QScrollBar& scrollBar() { return *display.findChild<QScrollBar*>(); }

    // Sends a key and tells whether the control took it.
    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A QKeyEvent starts out accepted, so false here means that the display, or QWidget's
        // default handler behind it, ignored the key.
        QKeyEvent event(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(&display, &event);
        return event.isAccepted();
    }

    // Qt reports an ordinary wheel notch as an angle delta of 120, so {0, 30} is a quarter of a
    // step and {0, 240} is two.
    void wheel(QPoint angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), angleDelta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&display, &event);
    }

    // Beats of 0.4 s at every second from 0.5 s on; the listed ones discarded.
    void addBeatsEverySecond(int count, std::vector<int> discarded = {})
    {
        // Beat i runs from 0.5 + i to 0.9 + i seconds, which leaves a gap of 0.6 s before the next
        // one; class -1 marks a beat as discarded.
        for (int i = 0; i < count; ++i)
            addBeat(0.5 + i, 0.4, std::count(discarded.begin(), discarded.end(), i) ? -1 : 0);
        display.setBeatList(beats.get());
    }
};

TEST_F(LinearEcgDisplayTest, StartsWithTheDefaultsOwnersRelyOn)
{
    EXPECT_EQ(display.viewTime(), 10.0);
    EXPECT_EQ(display.span(), 10.0);
    EXPECT_EQ(display.startTime(), 0.0);
    EXPECT_EQ(display.selectedBeatId(), -1);
    EXPECT_EQ(display.mode(), 0);
    EXPECT_EQ(display.focusPolicy(), Qt::ClickFocus);
    for (int channel = 0; channel < TLinearEcgDisplay::channelFlags; ++channel)
        EXPECT_TRUE(display.getVisibleChannel(channel));
    // The flags are set before there is a signal, but the count covers only channels the signal
    // has, so it is 0 here.
    EXPECT_EQ(display.getVisibleChannelCount(), 0);
    EXPECT_EQ(display.picture().size(), QSize(width, pictureHeight));
    EXPECT_EQ(display.picture().format(), QImage::Format_RGB32);
}

TEST_F(LinearEcgDisplayTest, ViewTimeIsKeptWithinOneToSixtySecondsAndTheWidthUnitScalesTheSpan)
{
    struct Case {
        double widthUnit, viewTime, expectedView, expectedSpan;
    };
    // The limits hold for the view time, and the span is view time times width unit: 90 s is cut
    // to 60, while 10 s at unit 0.5 spans 5 s.
    for (const Case c : {Case{1, 0.5, 1, 1}, {1, 90, 60, 60}, {1, 4, 4, 4}, {0.5, 10, 10, 5}, {2, 10, 10, 20}}) {
        display.setWidthUnit(c.widthUnit);
        display.setViewTime(c.viewTime);
        EXPECT_EQ(display.viewTime(), c.expectedView) << c.viewTime;
        EXPECT_EQ(display.span(), c.expectedSpan) << c.widthUnit << " " << c.viewTime;
    }
    // The loop sets the unit first; the reverse order here shows that a new unit alone recomputes
    // the span, from 20 s to 5 s, and leaves the view time as it was.
    display.setViewTime(10);
    display.setWidthUnit(0.5);
    EXPECT_EQ(display.viewTime(), 10.0);
    EXPECT_EQ(display.span(), 5.0);
}

TEST_F(LinearEcgDisplayTest, UnitsAndViewTimesThatAreNotFinitePositiveNumbersAreIgnored)
{
#ifdef NDEBUG
    // Checked only where NDEBUG is defined; other builds compile an empty body and pass without
    // trying these inputs.
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        display.setViewTime(bad);
        display.setWidthUnit(bad);
        display.setHeightUnit(bad);
    }
    display.setStartTime(NAN);
    EXPECT_EQ(display.viewTime(), 10.0);
    EXPECT_EQ(display.span(), 10.0);
    EXPECT_EQ(display.startTime(), 0.0);
#endif
}

TEST_F(LinearEcgDisplayTest, TheScrollBarCountsTenthsOfASecondUpToTheLastSpanPlusOneSecond)
{
    attach(makeSignal(1, 100, 100));
    // 100 s less the 10-s span plus 1 s is 910 tenths. The single step is a tenth of the span, 10
    // here and 1 with a 1-s view; the 8-s recording would give -10 and is held at 0.
    EXPECT_EQ(scrollBar().maximum(), 910);
    EXPECT_EQ(scrollBar().pageStep(), 100);
    EXPECT_EQ(scrollBar().singleStep(), 10);
    EXPECT_EQ(scrollBar().orientation(), Qt::Horizontal);
    display.setViewTime(1);
    EXPECT_EQ(scrollBar().singleStep(), 1);
    attach(makeSignal(1, 100, 8));
    display.setViewTime(10);
    EXPECT_EQ(scrollBar().maximum(), 0);
}

TEST_F(LinearEcgDisplayTest, AStartTimeSnapsToTheScrollPositionOnlyWhenThePositionMoves)
{
    struct Case {
        double from, to, expected;
        int scrollChanges;
    };
    // From 0 to 95 the bar moves to its maximum of 910, and the start is read back from it as
    // 91.0. 90.5 is exactly position 905, so nothing is corrected and nothing fires. From 91 the
    // bar already stands at 910 and cannot move, so 95 is kept.
    for (const Case c : {Case{0, 95, 91.0, 1}, {0, 90.5, 90.5, 0}, {91, 95, 95, 0}}) {
        attach(makeSignal(1, 100, 100));
        display.setStartTime(c.from);
        QSignalSpy spy(&display, &TLinearEcgDisplay::scrollChange);
        display.setStartTime(c.to);
        EXPECT_DOUBLE_EQ(display.startTime(), c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(spy.count(), c.scrollChanges) << c.from << " -> " << c.to;
    }
}

TEST_F(LinearEcgDisplayTest, AStartBeforeTheRecordingIsTakenAsItsStart)
{
    attach(makeSignal(1, 100, 8));
    display.setStartTime(-3);
    EXPECT_EQ(display.startTime(), 0.0);
    display.setStartTime(2);
    EXPECT_TRUE(key(Qt::Key_End));  // 8 s of signal under a 10-s span
    EXPECT_EQ(display.startTime(), 0.0);
    wheel({0, 120});
    EXPECT_EQ(display.startTime(), 0.0);
    // The bar's maximum is 0 for this recording, so its position cannot move and 0.5 stands as
    // given. The zoom then asks for 5.5 - 13.3 / 2, about -1.2 s, which is raised to 0.
    display.setStartTime(0.5);
    EXPECT_TRUE(key(Qt::Key_Minus, Qt::KeypadModifier));  // zooms out around 5.5 s to a 13.3-s view
    EXPECT_EQ(display.startTime(), 0.0);
}

TEST_F(LinearEcgDisplayTest, SelectingTheSelectedBeatAgainFiresNothing)
{
    attach(makeSignal(1, 100, 20));
    addBeatsEverySecond(5);
    QSignalSpy spy(&display, &TLinearEcgDisplay::selectBeat);
    display.setSelectedBeatId(2);
    display.setSelectedBeatId(2);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<TLinearEcgDisplay*>(), &display);
}

TEST_F(LinearEcgDisplayTest, PageDownScrollsFifthsOfASpanUntilTheEnd)
{
    attach(makeSignal(1, 100, 100));
    // A page beyond 89.9 s would be 99.9 s; the scroll limit of 100 - 10 + 1 stops it at 91. From
    // 10 s the whole page fits, and Page Up undoes it to within rounding.
    display.setStartTime(89.9);
    EXPECT_TRUE(key(Qt::Key_PageDown));
    EXPECT_DOUBLE_EQ(display.startTime(), 91.0);
    display.setStartTime(10);
    key(Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(display.startTime(), 20.0);
    key(Qt::Key_PageUp);
    EXPECT_NEAR(display.startTime(), 10.0, 1e-9);
}

// A strip that counts its drawings.
class CountedStrip final : public TLinearEcgDisplay {
public:
    int drawings = 0;

protected:
    // Counting first and then handing on to the base class leaves the picture real while showing
    // how often it is rebuilt.
    void drawContents(QPainter& painter, QSize size, double dotsPerInch) override
    {
        ++drawings;
        TLinearEcgDisplay::drawContents(painter, size, dotsPerInch);
    }
};

TEST_F(LinearEcgDisplayTest, APaneSetUpAndEachPageKeyDrawThePictureOnce)
{
    attach(makeSignal(1, 100, 100));
    addBeatsEverySecond(90);
    CountedStrip strip;
    strip.resize(width, pictureHeight + TLinearEcgDisplay::scrollBarHeight);
    strip.show();
    // None of these setters may draw by itself; a drawing for each would leave the count well
    // above 1 when the picture is read.
    strip.setSignal(signal.get());
    strip.setBeatList(beats.get());
    strip.setViewTime(8);
    strip.setHeightUnit(0.5);
    strip.setShowAnnotations(false);
    strip.setColorCode("Signal", 0x202020);
    strip.setSelectedBeatId(3);
    strip.setStartTime(30);
    QApplication::processEvents();
    strip.picture();
    EXPECT_EQ(strip.drawings, 1) << "set-up";
    for (int pageKey : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}) {
        // The counter starts again for each key, so every key answers for its own drawing. With an
        // 8-s span the start goes from 30 to 38, 46 and back to 38.
        strip.drawings = 0;
        QKeyEvent event(QEvent::KeyPress, pageKey, Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
        QApplication::processEvents();
        strip.picture();
        EXPECT_EQ(strip.drawings, 1) << pageKey;
    }
    EXPECT_NEAR(strip.startTime(), 38, 1e-9);
}

TEST_F(LinearEcgDisplayTest, PageDownAtTheEndShowsTheBeatItSelects)
{
    constexpr QRgb backSelect = 0xD0D0D0;
    attach(makeSignal(1, 100, 20));
    addBeatsEverySecond(20);
    display.setMode(1);
    display.setStartTime(11);       // as far as the scroll bar goes
    display.setSelectedBeatId(11);  // 11.5 s, on column 50
    // Beat 11 covers columns 50 to 90 and beat 19 columns 850 to 890. Row 302 and columns 65 and
    // 865 miss the grid's dots, which lie 4 pixels apart at this scale, so the reading is either
    // the selection or the paper.
    ASSERT_EQ(pixel(65, 302), backSelect);
    key(Qt::Key_PageDown);
    EXPECT_EQ(display.startTime(), 11);
    EXPECT_EQ(display.selectedBeatId(), 19);
    EXPECT_EQ(pixel(65, 302), 0xFFFFFFu);
    EXPECT_EQ(pixel(865, 302), backSelect) << "the beat at 19.5 s";
}

TEST_F(LinearEcgDisplayTest, KeypadZoomKeepsHalfAViewAfterTheStartAndStopsAtItsLimits)
{
    attach(makeSignal(1, 100, 300));
    struct Case {
        double view, start;
        int key;
        double expectedView, expectedStart;
    };
    // Zooming in multiplies the view by 3/4 and zooming out divides by it, with the middle kept:
    // 10 s from 100 has its middle at 105, so 7.5 s starts at 105 - 3.75. From 1.2 s the view
    // stops at 1 instead of 0.9, and the start moves by half of the 0.2 s really lost.
    for (const Case c : {Case{10, 100, Qt::Key_Plus, 7.5, 101.25},
                         {10, 100, Qt::Key_Minus, 40.0 / 3, 100 - 5.0 / 3},
                         {1, 100, Qt::Key_Plus, 1, 100},
                         {60, 100, Qt::Key_Minus, 60, 100},
                         {1.2, 100, Qt::Key_Plus, 1, 100.1}}) {
        display.setViewTime(c.view);
        display.setStartTime(c.start);
        EXPECT_TRUE(key(c.key, Qt::KeypadModifier));
        EXPECT_NEAR(display.viewTime(), c.expectedView, 1e-9) << c.view << " " << c.key;
        EXPECT_NEAR(display.startTime(), c.expectedStart, 1e-9) << c.view << " " << c.key;
    }
    EXPECT_FALSE(key(Qt::Key_Plus)) << "the main keyboard's + is left to the owner";
}

TEST_F(LinearEcgDisplayTest, ArrowsStepASecondOrATenthOfTheSpanAndMoveTheTracesByAMillimetre)
{
    attach(makeSignal(1, 100, 300));
    struct Case {
        double view, start;
        int key;
        double expectedStart;
    };
    // The step is a tenth of the span but at least one second, so a 20-s view moves by 2 s and a
    // 1-s view still by 1. To the right it stops at 300 - 10 = 290, a second short of what the
    // scroll bar allows.
    for (const Case c : {Case{10, 50, Qt::Key_Right, 51},
                         {20, 50, Qt::Key_Right, 52},
                         {1, 50, Qt::Key_Left, 49},
                         {20, 1.5, Qt::Key_Left, 0},
                         {10, 289.5, Qt::Key_Right, 290}}) {
        display.setViewTime(c.view);
        display.setStartTime(c.start);
        key(c.key);
        EXPECT_NEAR(display.startTime(), c.expectedStart, 1e-9) << c.view << " " << c.start;
    }
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Up);
    EXPECT_EQ(display.verticalOffset(), 1.0);
}

TEST_F(LinearEcgDisplayTest, KeysAreLeftToTheParentWithoutASignal)
{
    for (int code : {Qt::Key_Right, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Up})
        EXPECT_FALSE(key(code));
    EXPECT_EQ(display.startTime(), 0.0);
    EXPECT_EQ(display.verticalOffset(), 0.0);
    attach(makeSignal(1, 100, 30));
    EXPECT_FALSE(key(Qt::Key_A));
}

TEST_F(LinearEcgDisplayTest, RightInBeatModeSkipsDiscardedBeatsAndStopsAtTheLastValidOne)
{
    attach(makeSignal(1, 100, 30));
    addBeatsEverySecond(14, {3, 4, 13});
    display.setMode(1);
    display.setSelectedBeatId(2);
    QSignalSpy spy(&display, &TLinearEcgDisplay::selectBeat);
    key(Qt::Key_Right);
    EXPECT_EQ(display.selectedBeatId(), 5);
    // Seven of the ten presses move, from beat 5 to beat 12; the last three find only the
    // discarded beat 13 ahead and fire nothing. With the first press that makes 8 signals.
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(display.selectedBeatId(), 12);
    EXPECT_EQ(spy.count(), 8);
    EXPECT_NEAR(display.startTime(), 12.9 - 10, 1e-9) << "the beat's end is brought to the right edge";
    key(Qt::Key_Left);
    EXPECT_EQ(display.selectedBeatId(), 11);
}

TEST_F(LinearEcgDisplayTest, HomeSelectsTheFirstBeatEvenWhenDiscardedAndEndTheLast)
{
    attach(makeSignal(1, 100, 30));
    addBeatsEverySecond(20, {0});
    display.setMode(1);
    display.setStartTime(5);
    QSignalSpy spy(&display, &TLinearEcgDisplay::selectBeat);
    key(Qt::Key_Home);
    EXPECT_EQ(display.selectedBeatId(), 0);
    EXPECT_EQ(display.startTime(), 0.0);
    key(Qt::Key_End);
    EXPECT_EQ(display.selectedBeatId(), 19);
    // End goes to the last full span, 30 - 10 = 20 s, although beat 19, which it selects, ends at
    // 19.9 s and so lies just before the view.
    EXPECT_DOUBLE_EQ(display.startTime(), 20.0);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(LinearEcgDisplayTest, AClickInBeatModeSelectsOnlyAnotherBeat)
{
    attach(makeSignal(1, 100, 30));
    addBeatsEverySecond(10);
    display.setMode(1);
    QSignalSpy spy(&display, &TLinearEcgDisplay::selectBeat);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(160, 50));  // 1.6 s: beat 1 (1.5 to 1.9 s)
    EXPECT_EQ(display.selectedBeatId(), 1);
    EXPECT_EQ(spy.count(), 1);
    // Neither click changes the selection: 1.7 s is still in beat 1, and a click between beats
    // keeps the old selection instead of clearing it.
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(170, 50));
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(120, 50));  // 1.2 s: between beats
    EXPECT_EQ(display.selectedBeatId(), 1);
    EXPECT_EQ(spy.count(), 1);
    QSignalSpy doubleClicks(&display, &TLinearEcgDisplay::dblClick);
    QTest::mouseDClick(&display, Qt::LeftButton, {}, QPoint(360, 50));
    EXPECT_EQ(display.selectedBeatId(), 3);
    EXPECT_EQ(doubleClicks.count(), 1);
}

TEST_F(LinearEcgDisplayTest, TheWheelStepsAndShiftedWheelZoomsAroundTheMiddleOfTheSpan)
{
    attach(makeSignal(1, 100, 300));
    QSignalSpy spy(&display, &TLinearEcgDisplay::scrollChange);
    struct Case {
        double view, start;
        QPoint delta;
        Qt::KeyboardModifiers modifiers;
        double expectedView, expectedStart;
    };
    // The start moves by notches times the step of the arrow keys, and a shifted wheel zooms by
    // 3/4 around the middle: 55 - 3.75 = 51.25. With Shift a sideways delta counts like an upright
    // one. At 290 s the last full span is already reached.
    for (const Case c : {Case{10, 50, {0, 120}, Qt::NoModifier, 10, 51},
                         {20, 50, {0, -120}, Qt::NoModifier, 20, 48},
                         {10, 50, {0, 240}, Qt::NoModifier, 10, 52},
                         {10, 50, {0, 120}, Qt::ShiftModifier, 7.5, 51.25},
                         {10, 50, {120, 0}, Qt::ShiftModifier, 7.5, 51.25},
                         {1, 50, {0, 120}, Qt::ShiftModifier, 1, 50},
                         {60, 50, {0, -120}, Qt::ShiftModifier, 60, 50},
                         {10, 290, {0, 120}, Qt::NoModifier, 10, 290}}) {
        display.setViewTime(c.view);
        display.setStartTime(c.start);
        // Setting the view and the start may fire the signal too, so the spy is emptied to count
        // the wheel alone.
        spy.clear();
        wheel(c.delta, c.modifiers);
        EXPECT_NEAR(display.viewTime(), c.expectedView, 1e-9) << c.view << " " << c.delta.y();
        EXPECT_NEAR(display.startTime(), c.expectedStart, 1e-9) << c.view << " " << c.delta.y();
        EXPECT_EQ(spy.count(), 1) << "fired whether or not anything moved";
    }
}

TEST_F(LinearEcgDisplayTest, SmallWheelDeltasAddUpToOneStep)
{
    attach(makeSignal(1, 100, 300));
    display.setStartTime(50);
    for (int i = 0; i < 3; ++i)
        wheel({0, 30});
    EXPECT_EQ(display.startTime(), 50.0);
    wheel({0, 30});
    EXPECT_EQ(display.startTime(), 51.0);
}

TEST_F(LinearEcgDisplayTest, ChannelsOutsideTheSixteenFlagsReadHiddenAndAreNeverSet)
{
    display.setVisibleChannel(16, false);
    display.setVisibleChannel(-1, false);
    EXPECT_FALSE(display.getVisibleChannel(16));
    EXPECT_FALSE(display.getVisibleChannel(-1));
    // A channel number used unchecked as a bit or an index could land on a valid flag, so all
    // sixteen are read again.
    for (int channel = 0; channel < TLinearEcgDisplay::channelFlags; ++channel)
        EXPECT_TRUE(display.getVisibleChannel(channel));
    attach(makeSignal(3, 100, 10));
    display.setVisibleChannel(1, false);
    EXPECT_EQ(display.getVisibleChannelCount(), 2);
}

TEST_F(LinearEcgDisplayTest, ARightButtonDragDrawsTheCaliperInMillisecondsAndMillivolts)
{
    attach(makeSignal(1, 1000, 30));
    display.setMode(0);
    struct Case {
        double heightUnit;
        QLocale locale;
        const char* time;
        const char* amplitude;
    };
    // 250 columns at 100 to the second are 2500 ms. 40 rows are 10 mm, which stand for 1 mV at
    // height unit 1 and 0.5 mV at 0.5; the second case also expects the decimal comma of its
    // locale.
    for (const Case& c : {Case{1, QLocale::c(), "2500.00 ms.", "1.00 mV."},
                          {0.5, QLocale(QLocale::Spanish, QLocale::Spain), "2500,00 ms.", "0,50 mV."}}) {
        QLocale::setDefault(c.locale);
        display.setHeightUnit(c.heightUnit);
        QTest::mousePress(&display, Qt::RightButton, {}, QPoint(100, 200));
        QTest::mouseMove(&display, QPoint(350, 240));
        RecordingPaintDevice device(display.size());
        display.render(&device);
        ASSERT_NE(device.find(c.time), nullptr) << c.time;
        ASSERT_NE(device.find(c.amplitude), nullptr) << c.amplitude;
        // The box runs from (360, 250) to (440, 190): the texts at its top left (a widget's
        // rendering may place its text cells a pixel lower).
        EXPECT_EQ(device.find(c.time)->topLeft.x(), 365);
        EXPECT_NEAR(device.find(c.time)->topLeft.y(), 195, 1);
        EXPECT_EQ(device.find(c.amplitude)->topLeft.x(), 365);
        EXPECT_NEAR(device.find(c.amplitude)->topLeft.y(), 210, 1);
        QTest::mouseRelease(&display, Qt::RightButton, {}, QPoint(350, 240));
        RecordingPaintDevice afterRelease(display.size());
        display.render(&afterRelease);
        EXPECT_EQ(afterRelease.find(c.time), nullptr);
    }
    // The default locale belongs to the process, so without this later tests would format numbers
    // the Spanish way.
    QLocale::setDefault(QLocale::c());
}

}  // namespace

}  // namespace linear_ecg_display_test
