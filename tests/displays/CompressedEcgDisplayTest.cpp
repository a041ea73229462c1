#include "displays/CompressedEcgDisplay.h"

#include <QDate>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "BuiltInColourSets.h"
#include "PictureReading.h"
#include "StripFixture.h"
#include "displays/VisibleColour.h"

namespace compressed_ecg_display_test {

namespace {

constexpr QRgb white = 0xFFFFFF;
constexpr QRgb weakSignal = 0x808080;
constexpr QRgb backSelect = 0xD0D0D0;
constexpr QRgb purple = 0x800080;
constexpr QRgb maroon = 0x800000;

// A fixed list of pulse times that is permanently visible. The times are returned in the order
// given, sorted or not, and an index outside the list throws, so a display that reads past either
// end fails the test.
class Pulses final : public IPacemakerPulses {
public:
    explicit Pulses(std::vector<double> times) : times_(std::move(times)) {}
    int count() override { return static_cast<int>(times_.size()); }
    bool isVisible() override { return true; }
    void setVisible(bool) override {}
    double time(int i) override { return times_.at(static_cast<std::size_t>(i)); }

private:
    std::vector<double> times_;
};

// A 1000 × 400 page: ten lines of 40 pixels, a flat lead at 100 Hz drawn on
// each line's row 20, one pixel column per sample.
class CompressedEcgDisplayTest : public ::testing::Test {
protected:
    CompressedEcgDisplayTest()
    {
        displayrecording::installTypeLabels();
        // The scroll bar's width is added on top so that 1000 columns remain for the lines.
        display.resize(1000 + TCompressedEcgDisplay::scrollBarWidth, 400);
        display.show();
    }

    void attach(double seconds, int rateHz = 100)
    {
        // The display lets go of the old list and signal before they are replaced below, so it
        // does not hold pointers to destroyed objects. The new list is not handed over here; a
        // test that wants its beats drawn or clicked calls setBeatList itself.
        display.setBeatList(nullptr);
        display.setSignal(nullptr);
        signal = makeSignal(1, rateHz, seconds);
        beats = std::make_unique<MemoryBeatList>(signal.get());
        display.setSignal(signal.get());
    }

    // Needs attach first, since that creates both the signal and the list. Ids count up from 0 in
    // the order of the calls, not in order of time, and the tests use them as plain numbers.
    int addBeat(double time, double duration, int classId = 0, bool valid = true)
    {
        TBeat beat(0, signal.get());
        beat.setTime(time);
        beat.setDuration(duration);
        beat.setClassId(classId);
        beat.setValid(valid);
        return beats->addBeat(beat);
    }

    // The alpha byte is masked off so that pixels compare equal to the 24-bit constants above.
    QRgb pixel(int x, int y) const { return display.picture().pixel(x, y) & 0xFFFFFF; }
    // The bottom and right of a QRect are its last row and column, so both loops include them.
    int count(QRect area, QRgb colour) const
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += pixel(x, y) == colour;
        return n;
    }

    TCompressedEcgDisplay display;
    std::unique_ptr<TBufferedSignal<short>> signal;
    std::unique_ptr<MemoryBeatList> beats;
};

TEST_F(CompressedEcgDisplayTest, TheScrollBarCountsWholeLinesAndLineSettingsBringThePageBack)
{
    attach(12 * 60);
    EXPECT_EQ(display.scrollMaximum(), 62) << "72 lines, 10 on a page";
    QTest::keyClick(&display, Qt::Key_End);
    EXPECT_EQ(display.startTime(), 620);

    display.setLineLength(5);
    EXPECT_EQ(display.lineLength(), 10) << "shorter than 10 s";
    display.setLineLength(NAN);
    EXPECT_EQ(display.lineLength(), 10);
    EXPECT_EQ(display.startTime(), 620);
    display.setLineLength(15);
    EXPECT_EQ(display.startTime(), 0) << "a new line length starts the page again";
    // 720 s in lines of 15 s make 48 lines, and 10 of them are on the page, which leaves 38 to
    // scroll.
    EXPECT_EQ(display.scrollMaximum(), 38);

    display.setStartTime(300);
    for (int refused : {0, -3}) {
        display.setLineCount(refused);
        EXPECT_EQ(display.lineCount(), 10) << refused;
    }
    EXPECT_EQ(display.startTime(), 300);
    display.setLineCount(5);
    EXPECT_EQ(display.startTime(), 0);
    display.setStartTime(-20);
    EXPECT_EQ(display.startTime(), 0);
    // Past the end the last page shows, again and again: never a blank one.
    for (int again = 0; again < 2; ++again) {
        display.setStartTime(18000);
        EXPECT_EQ(display.startTime(), 645);
    }
}

TEST_F(CompressedEcgDisplayTest, TheKeypadAndTheShiftedWheelKeepLinesWithinTenAndThirtySeconds)
{
    attach(600);
    // Plus shortens a line by 10 s and minus lengthens it by 10 s. The first and third cases start
    // at a limit and must stay there.
    const struct {
        double from;
        Qt::Key key;
        double to;
    } cases[] = {{10, Qt::Key_Plus, 10}, {20, Qt::Key_Plus, 10}, {30, Qt::Key_Minus, 30}, {10, Qt::Key_Minus, 20}};
    for (const auto& c : cases) {
        display.setLineLength(c.from);
        QTest::keyClick(&display, c.key, Qt::KeypadModifier);
        EXPECT_EQ(display.lineLength(), c.to) << c.from;
    }
    display.setLineLength(20);
    // A delta of 240 is two wheel notches of 120. Two steps of 10 s would take a 20 s line to
    // nothing, so the result also shows that the lower limit holds for the wheel.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&display, &wheel);
    EXPECT_EQ(display.lineLength(), 10);
}

TEST_F(CompressedEcgDisplayTest, ABeatOverALinesEndLiesAtTheEndOfOneLineAndTheStartOfTheNext)
{
    attach(600);
    addBeat(9.9, 0.4);
    addBeat(-0.2, 0.5);
    TBeat beat;
    ASSERT_TRUE(beats->getBeat(0, beat));
    const TCompressedEcgDisplay::Section over = display.section2graphic(beat);
    EXPECT_TRUE(over.wraps());
    EXPECT_EQ(over.left, 990);
    EXPECT_NEAR(over.right, 30, 1);
    EXPECT_EQ(over.top, 0);
    EXPECT_EQ(over.bottom, 80);

    ASSERT_TRUE(beats->getBeat(1, beat));
    const TCompressedEcgDisplay::Section early = display.section2graphic(beat);
    EXPECT_FALSE(early.wraps()) << "a beat that began before the page is clipped to its start";
    EXPECT_EQ(early.left, 0);
    EXPECT_NEAR(early.right, 30, 1);
    EXPECT_EQ(early.bottom, 40);

    display.setStartTime(100);
    // The page now shows 100 s to 200 s, and the beat ended at 0.3 s.
    EXPECT_TRUE(display.section2graphic(beat).empty);
}

TEST_F(CompressedEcgDisplayTest, BeatsTakeTheirClassColourOverLineEndsAndTheRestIsWeak)
{
    attach(600);
    LabelledClasses labelled(signal.get(), beats.get());
    TBeatClass* ventricular = labelled.add(1);
    addBeat(9.9, 0.4, ventricular->getCode());
    addBeat(3.0, 0.5, 0, false);
    display.setBeatList(beats.get());
    display.setBeatClassification(&labelled.classes);
    EXPECT_EQ(pixel(995, 20), purple) << "the end of line 0";
    EXPECT_EQ(pixel(10, 60), purple) << "the start of line 1";
    EXPECT_EQ(pixel(500, 20), weakSignal);
    EXPECT_EQ(pixel(320, 20), weakSignal) << "an invalid beat keeps the weak colour";
}

TEST_F(CompressedEcgDisplayTest, TheSelectionIsTwoRectanglesOverALinesEndAndCrossHatchedForAnInvalidBeat)
{
    attach(600);
    addBeat(3.0, 0.5, 0, false);
    addBeat(9.9, 0.4);
    display.setBeatList(beats.get());
    display.setMode(1);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(995, 10));
    ASSERT_EQ(display.selectedBeatId(), 1);
    // The click gave the display the focus; dropping it lets the fill be read from the picture in
    // its unfocused state.
    display.clearFocus();
    EXPECT_EQ(pixel(993, 10), backSelect);
    EXPECT_EQ(pixel(25, 70), backSelect);
    EXPECT_EQ(pixel(500, 10), white);
    EXPECT_EQ(pixel(100, 10), white);
    EXPECT_EQ(pixel(100, 70), white);

    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(320, 10));
    ASSERT_EQ(display.selectedBeatId(), 0);
    display.clearFocus();
    // The area lies inside the beat's columns 300 to 350 and holds 1200 pixels. More than 30 in
    // the selection colour shows that something is drawn, and fewer than 600 that it is a pattern
    // and not a solid fill.
    const int hatched = count({305, 5, 40, 30}, backSelect);
    EXPECT_GT(hatched, 30);
    EXPECT_LT(hatched, 600);
}

TEST_F(CompressedEcgDisplayTest, PacemakerPulsesAreMarkedInMaroonOnTheirLine)
{
    attach(600);
    Pulses pulses({5.0, 15.0, 8.0});  // out of order at the end: never read outside the list
    display.setPacemakerPulses(&pulses);
    EXPECT_GT(count({498, 12, 4, 16}, maroon), 10) << "5 s on line 0";
    EXPECT_GT(count({498, 52, 4, 16}, maroon), 10) << "15 s on line 1";
    // The band is 40 rows high with its centre at row 20, so a mark reaching a quarter of it each
    // way covers about rows 10 to 30 and leaves the first ten rows free.
    EXPECT_EQ(count({498, 0, 4, 10}, maroon), 0) << "a quarter band either side of the centre";
}

TEST_F(CompressedEcgDisplayTest, EveryLineIsLabelledWithItsOwnStartAndTheDateSitsAtTheTop)
{
    attach(3600);
    // The start is a count of days whose fraction is the time of day, hence the division by the
    // 86400 seconds of a day.
    display.setSignalStart(46097 + (10 * 3600 + 20 * 60 + 37) / 86400.0);  // 16 March 2026, 10:20:37
    auto device = recordTexts(display);
    for (const auto& [text, row] : {std::pair{"10:20:37", 0}, std::pair{"10:20:47", 40}, std::pair{"10:22:07", 360}}) {
        const RecordedText* found = device->find(text);
        ASSERT_NE(found, nullptr) << text;
        EXPECT_EQ(found->topLeft, QPoint(5, row)) << text;
        EXPECT_TRUE(found->bold);
        EXPECT_EQ(found->pen.rgb() & 0xFFFFFF, weakSignal);
    }
    const RecordedText* date = device->find(QLocale().toString(QDate(2026, 3, 16), QLocale::ShortFormat));
    ASSERT_NE(date, nullptr);
    // The time labels are bold, so the width that the date must clear has to be measured in the
    // bold font.
    QFont bold = display.font();
    bold.setBold(true);
    EXPECT_EQ(date->topLeft.y(), 0);
    EXPECT_GE(date->topLeft.x(), 70);
    EXPECT_GT(date->topLeft.x(), 5 + QFontMetrics(bold).horizontalAdvance("10:20:37")) << "clear of the first time";

    display.setSignalStart(0);
    display.setLineLength(15);
    display.setStartTime(15);
    device = recordTexts(display);
    // Lines of 15 s from a start of 15 s begin at 15 s, 30 s and so on, the tenth at 150 s. No
    // line begins at 20 s, so that label must be absent.
    for (const char* text : {"00:00:15", "00:00:30", "00:02:30"})
        EXPECT_NE(device->find(text), nullptr) << text;
    EXPECT_EQ(device->find("00:00:20"), nullptr);
}

TEST_F(CompressedEcgDisplayTest, OnlyALeftClickInBeatModeOnABeatSelectsIt)
{
    attach(600);
    addBeat(1.0, 0.5);
    addBeat(2.0, 0.5);
    display.setBeatList(beats.get());
    QSignalSpy spy(&display, &TCompressedEcgDisplay::selectBeat);
    display.activateWindow();
    // A widget reports the focus only while its window is active, so the check of hasFocus below
    // depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&display));
    display.clearFocus();
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_EQ(display.selectedBeatId(), -1) << "mode 0 only takes the focus";
    EXPECT_TRUE(display.hasFocus());
    display.setMode(1);
    QTest::mouseClick(&display, Qt::RightButton, {}, QPoint(120, 10));
    EXPECT_EQ(display.selectedBeatId(), -1);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(220, 10));
    EXPECT_EQ(display.selectedBeatId(), 1);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(220, 10));
    EXPECT_EQ(spy.count(), 2) << "announced again when already selected";
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(170, 10));  // 1.7 s, between the beats
    EXPECT_EQ(display.selectedBeatId(), 1);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(CompressedEcgDisplayTest, AClickBelowTheLastWholeLineSelectsNothing)
{
    display.resize(1000 + TCompressedEcgDisplay::scrollBarWidth, 407);  // ten lines of 40 rows, 7 rows left
    attach(600);
    addBeat(100.2, 0.5);  // the start of an eleventh line, not on the page
    display.setBeatList(beats.get());
    display.setMode(1);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(40, 403));
    EXPECT_EQ(display.selectedBeatId(), -1);
}

TEST_F(CompressedEcgDisplayTest, LinesWithoutRoomForATraceShowOnlyTheBackgroundAndTakeNoClicks)
{
    attach(600);
    // One beat covers the whole signal, so a click that was turned into a time at all would find
    // it.
    addBeat(0.0, 600);
    display.setBeatList(beats.get());
    display.setMode(1);
    // 5000 lines in 400 rows leave each line less than a tenth of a pixel.
    display.setLineCount(5000);
    EXPECT_EQ(count({0, 100, 1000, 300}, white), 1000 * 300);
    QSignalSpy spy(&display, &TCompressedEcgDisplay::selectBeat);
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(500, 300));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(display.selectedBeatId(), -1);
}

TEST_F(CompressedEcgDisplayTest, KeysInBeatModeMoveTheSelectionByBeatLineAndPage)
{
    attach(600);
    for (int k = 0; k < 600; ++k)
        addBeat(k + 0.5, 0.4, 0, k != 1);  // beat k at k + 0.5 s; beat 1 not valid
    display.setBeatList(beats.get());
    display.setMode(1);
    QSignalSpy spy(&display, &TCompressedEcgDisplay::selectBeat);
    // The steps run as one sequence, each starting from the selection and page left by the one
    // before, so their order matters. There are ten beats to a line and a hundred to a page. Right
    // goes from beat 0 to 2 because beat 1 is not valid, and Down goes from 2 to 12, the beat at
    // the same place one line lower. Page down selects the last beat of the new page, 199, and
    // page up the first, 0. Each step must send exactly one signal.
    const struct {
        Qt::Key key;
        int selected;
        double start;
    } steps[] = {
        {Qt::Key_Home, 0, 0},    {Qt::Key_Right, 2, 0},  {Qt::Key_Left, 0, 0},         {Qt::Key_Right, 2, 0},
        {Qt::Key_Down, 12, 0},   {Qt::Key_Up, 2, 0},     {Qt::Key_PageDown, 199, 100}, {Qt::Key_PageUp, 0, 0},
        {Qt::Key_End, 599, 500}, {Qt::Key_Up, 589, 500}, {Qt::Key_Home, 0, 0},
    };
    int step = 0;
    for (const auto& s : steps) {
        spy.clear();
        QTest::keyClick(&display, s.key);
        EXPECT_EQ(display.selectedBeatId(), s.selected) << "step " << step;
        EXPECT_EQ(display.startTime(), s.start) << "step " << step;
        EXPECT_EQ(spy.count(), 1) << "step " << step;
        ++step;
    }
    QTest::keyClick(&display, Qt::Key_Left);
    EXPECT_EQ(display.selectedBeatId(), 0) << "no beat before the first";

    display.setMode(0);
    spy.clear();
    QTest::keyClick(&display, Qt::Key_Right);
    QTest::keyClick(&display, Qt::Key_PageDown);
    EXPECT_EQ(spy.count(), 0) << "outside beat mode the keys only scroll";
    EXPECT_EQ(display.startTime(), 100);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&display, &wheel);
    EXPECT_EQ(display.startTime(), 110) << "the wheel moves one line";
}

TEST_F(CompressedEcgDisplayTest, AShortLineIsDrawnSampleBySampleWithAWeakerGreyBetweenBeats)
{
    attach(600, 50);  // 500 samples on 1000 columns
    display.setChannelHeight(0, 2.0);
    EXPECT_EQ(pixel(500, 20), 0x000000u) << "without a beat list every segment takes the signal colour";
    // The beat covers 2.0 s to 2.5 s, columns 200 to 250. Once a list is set, column 220 keeps the
    // signal colour while column 500, at 5 s, lies outside the beats and turns grey.
    addBeat(2.0, 0.5);
    display.setBeatList(beats.get());
    EXPECT_EQ(pixel(220, 20), 0x000000u);
    const QRgb between = pixel(500, 20);
    // The shade is tested by its properties, equal parts of red, green and blue and enough
    // contrast, so another grey that stays readable also passes.
    EXPECT_TRUE(qRed(between) == qGreen(between) && qGreen(between) == qBlue(between) && qRed(between) > 0)
        << std::hex << between;
    EXPECT_GE(displays::contrastRatio(between, white), displays::minTraceContrast) << "silver would not show on white";
}

TEST_F(CompressedEcgDisplayTest, EveryBuiltInColourSetShowsTheSignalBetweenBeatsTheBeatsAndThePacemakerMarks)
{
    attach(120);
    LabelledClasses labelled(signal.get(), beats.get());
    TBeatClass* ventricular = labelled.add(1);
    addBeat(1.0, 0.5, ventricular->getCode());
    addBeat(7.0, 0.5);
    display.setBeatList(beats.get());
    display.setBeatClassification(&labelled.classes);
    Pulses pulses({5.0});
    display.setPacemakerPulses(&pulses);
    display.setMode(1);
    // Column 720 is 7.2 s, inside the second beat. Row 30 lies off the trace, so the same point
    // later gives the fill behind the selected beat.
    QTest::mouseClick(&display, Qt::LeftButton, {}, QPoint(720, 30));
    ASSERT_EQ(display.selectedBeatId(), 1);
    const auto sets = builtInColourSets();
    // Besides fixing the number of sets, this keeps the loop below from passing without having
    // checked one.
    ASSERT_EQ(sets.size(), 5u);
    for (const auto& [name, set] : sets) {
        applyColours(display, set.colorBase);
        applyColours(display, set.colorClass);
        // 3 s lies outside both beats and row 35 is away from the flat trace, so this pixel is the
        // bare background.
        const QRgb paper = pixel(300, 35);
        EXPECT_GE(displays::contrastRatio(pixel(720, 20), pixel(720, 30)), displays::minTraceContrast)
            << name << ": the selected beat on its fill";
        const struct {
            const char* what;
            QPoint at;
        } shown[] = {
            {"the signal between beats", {300, 20}},
            {"a ventricular beat", {120, 20}},
            {"a pacemaker pulse", {500, 12}},
        };
        for (const auto& s : shown)
            EXPECT_GE(displays::contrastRatio(pixel(s.at.x(), s.at.y()), paper), displays::minTraceContrast)
                << name << ": " << s.what;
    }
}

TEST_F(CompressedEcgDisplayTest, LargeSamplesAtALargeHeightAreScaledWithoutWrapping)
{
    display.setBeatList(nullptr);
    signal = makeSignal(1, 100, 10, [](int, int k) { return k >= 400 && k < 500 ? 30000 : 0; });
    signal->setBits(16);
    display.setSignal(signal.get());
    display.setChannelHeight(0, 9.9);
    display.setChannelHeight(16, 1.0);
    EXPECT_EQ(display.getChannelHeight(0), 9.9);
    // Channel 16 is out of range: setting its height has no effect and reading it gives 0.
    EXPECT_EQ(display.getChannelHeight(16), 0.0);
    display.setChannelHeight(0, NAN);
    EXPECT_EQ(display.getChannelHeight(0), 9.9);
    display.updateGraphic();
    EXPECT_GT(count({397, 1, 6, 2}, 0x000000), 0) << "the step up runs off the top of its line";
    // Nothing is stored for the lines below the first, so black found in this area could come only
    // from a scaled value that overflowed and landed lower on the page.
    EXPECT_EQ(count({380, 60, 140, 300}, 0x000000), 0) << "and never wraps into the lines below";
}

}  // namespace

}  // namespace compressed_ecg_display_test
