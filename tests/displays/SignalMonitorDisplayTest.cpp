/*
 * Checks a sweeping signal monitor by drawing synthetic recordings on it and reading back pixel
 * colours and written texts. The fixture owns the display together with the signal, beat list and
 * averager that the display points to, and its attach methods detach the old object before
 * replacing it. Tests of shapes read the display's stored picture, while tests of texts run its
 * drawing again on a recording device. Expected columns and rows follow from one scale: the
 * picture's width over the time span gives the pixels per second, and 1 mV stands as high as 0.4 s
 * is wide.
 */
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

#include "DisplayFakes.h"
#include "PictureReading.h"
#include "StripFixture.h"
#include "displays/SignalMonitorDisplay.h"
#include "displays/VisibleColour.h"
#include "signal/beats/BeatAverager.h"
#include "support/RecordingPaintDevice.h"

namespace signal_monitor_display_test {

namespace {

// These colours carry no alpha byte because pixel() masks it off. They are in Qt's order with red
// in the high byte, while setColorCode takes red in the low byte, so 0x0000FF passed there reads
// back as red here.
constexpr QRgb white = 0xFFFFFF;
constexpr QRgb black = 0x000000;
constexpr QRgb silver = 0xC0C0C0;
constexpr QRgb red = 0xFF0000;
constexpr QRgb maroon = 0x800000;
constexpr QRgb grey = 0x808080;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A lead whose current page holds +500 counts and whose earlier samples hold
// -500, for a page starting at pageStart.
Waveform pages(int pageStart)
{
    // The capture is by value because the returned function is called after pageStart has gone out
    // of scope.
    return [pageStart](int, int k) { return k < pageStart ? -500 : 500; };
}

class SignalMonitorTest : public ::testing::Test {
protected:
    SignalMonitorTest()
    {
        // Tests that never call setViewTime rely on a 5-s span: 1000 columns then give 200 pixels
        // a second, and 500 counts (0.5 mV) lie about 40 rows from the zero line at row 200.
        display.resize(1000, 400);
        display.show();
    }

    void attach(std::unique_ptr<TBufferedSignal<short>> s)
    {
        // The move on the next line destroys the previous signal, so the display has to drop its
        // pointer first.
        display.setSignal(nullptr);
        signal = std::move(s);
        display.setSignal(signal.get());
    }

    // An averager over a 1000-Hz recording of the leads given: 0.8-s segments of zeros.
    void attachAverager(int leads)
    {
        // Detached first for the same reason as in attach(): the old averager is destroyed when
        // its replacement is assigned.
        display.setAverage(nullptr);
        averagedSignal = makeSignal(leads, 1000, 4);
        averagedBeats = std::make_unique<MemoryBeatList>(averagedSignal.get());
        averager = std::make_unique<TBeatAverager>(averagedSignal.get(), averagedBeats.get(), 20);
        display.setAverage(averager.get());
        display.setVisibleAverage(true);
    }

    // The mask removes the alpha byte, without which no comparison with the colour constants would
    // hold.
    QRgb pixel(int x, int y) const { return display.picture().pixel(x, y) & 0xFFFFFF; }
    // True if a single row has the colour; its negation proves that a column is free of a trace or
    // a mark.
    bool columnHas(int x, QRgb colour) const
    {
        for (int y = 0; y < display.picture().height(); ++y)
            if (pixel(x, y) == colour) return true;
        return false;
    }
    // True only if the whole height has the colour, which tells a sweep line or a separator from a
    // trace that merely crosses the column.
    bool columnIs(int x, QRgb colour) const
    {
        for (int y = 0; y < display.picture().height(); ++y)
            if (pixel(x, y) != colour) return false;
        return true;
    }

    // Draws the display anew in its present state, so no updateGraphic is needed before it. The
    // device owns the recorded texts, so keep it in a variable while using a pointer from find().
    std::unique_ptr<RecordingPaintDevice> texts() { return recordTexts(display); }

    TSignalMonitorDisplay display;
    std::unique_ptr<TBufferedSignal<short>> signal;
    // Members are destroyed in reverse order, so the averager goes before the beat list and the
    // signal it was built on.
    std::unique_ptr<TBufferedSignal<short>> averagedSignal;
    std::unique_ptr<MemoryBeatList> averagedBeats;
    std::unique_ptr<TBeatAverager> averager;
};

TEST_F(SignalMonitorTest, ViewTimeStaysWithinTwoToSixtySecondsAndTheWidthUnitScalesTheSpan)
{
    // The view time is clamped to 2..60 s and then multiplied by the unit: 90 s becomes 60, and 5
    // s at unit 0.5 gives 2.5. The product itself may fall below 2 s, as the test of a strip as
    // long as the span uses.
    for (const auto& [view, unit, span] :
         {std::tuple{1.0, 1.0, 2.0}, {90.0, 1.0, 60.0}, {5.0, 0.5, 2.5}, {10.0, 2.0, 20.0}}) {
        display.setWidthUnit(unit);
        display.setViewTime(view);
        EXPECT_DOUBLE_EQ(display.getViewTime(), span) << view << " s at width unit " << unit;
    }
    // The same 5 × 0.5 = 2.5 with the unit set last: the order of the two setters must not matter.
    display.setWidthUnit(1.0);
    display.setViewTime(5.0);
    display.setWidthUnit(0.5);
    EXPECT_DOUBLE_EQ(display.getViewTime(), 2.5);
    // A NaN view time and an infinite unit are both dropped, which leaves the span at its last
    // good value.
    display.setViewTime(nan);
    display.setWidthUnit(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(display.getViewTime(), 2.5);
}

TEST_F(SignalMonitorTest, ThePictureIsNeverSmallerThanFortyPixelsASide)
{
    // Each side is raised on its own, so 60 × 10 becomes 60 × 40 and not a square.
    for (const QSize size : {QSize(30, 20), QSize(1, 1), QSize(60, 10)}) {
        display.resize(size);
        EXPECT_EQ(display.picture().size(), size.expandedTo(QSize(40, 40)));
    }
    // Thirteen leads in 40 rows leave about three rows a lead, and the drawing has to cope with
    // that.
    attach(makeSignal(13, 500, 3));
    display.resize(1, 1);
    EXPECT_EQ(display.picture().size(), QSize(40, 40));
}

TEST_F(SignalMonitorTest, TheAveragedBeatStripTakesItsShareOfTheSpanAndTheRestIsThePage)
{
    attach(makeSignal(1, 500, 5, pages(2100)));
    EXPECT_EQ(display.averageStripWidth(), 0);
    EXPECT_EQ(display.signalAreaWidth(), 1000);
    attachAverager(1);
    // The 0.8-s segment takes 0.8 / 5 of the 1000 columns, which is 160, and the page keeps the
    // other 840.
    EXPECT_EQ(display.averageStripWidth(), 160);
    EXPECT_EQ(display.signalAreaWidth(), 840);
    // A 4.2-s page: the current page starts at 4.2 s (sample 2100), and the
    // newest sample 2499 of its 2100 lies 399 × 840 / 2100 columns in.
    EXPECT_TRUE(columnIs(160 + 159, black));
    // Columns are now counted from the strip's end. Left of the sweep the current page shows +500
    // counts at row 161; right of it the previous page shows -500 at row 240.
    EXPECT_EQ(pixel(160 + 100, 161), black);
    EXPECT_EQ(pixel(160 + 600, 240), black);
    // The averager stays attached; hiding it is enough to give the columns back to the page.
    display.setVisibleAverage(false);
    EXPECT_EQ(display.averageStripWidth(), 0);
}

TEST_F(SignalMonitorTest, AKnownAverageShowsItsOneMillivoltRAtTenMillimetresInEitherDrawingOfTheStrip)
{
    attach(makeSignal(1, 500, 5, pages(2100)));  // 200 pixels per second: 1 mV is 80 rows
    // Averaged recordings with a 20-ms R of 1 mV every second from 2 s on. At
    // 1000 Hz the 0.8-s segment has more samples than the 160-column strip has
    // columns (each column the span of its samples); at 100 Hz fewer (a polyline).
    for (const int rateHz : {1000, 100}) {
        display.setAverage(nullptr);
        // The R lasts rateHz / 50 samples, 20 at 1000 Hz and 2 at 100 Hz. The first two seconds
        // stay flat.
        averagedSignal = makeSignal(1, rateHz, 10, [rateHz](int, int k) {
            const int intoSecond = k % rateHz;
            return k >= 2 * rateHz && intoSecond < rateHz / 50 ? 1000 : 0;
        });
        averagedBeats = std::make_unique<MemoryBeatList>(averagedSignal.get());
        averager = std::make_unique<TBeatAverager>(averagedSignal.get(), averagedBeats.get(), 20);
        // Six beats, with R waves at 2 to 7 s. Each one starts 0.1 s before its R, and the R time
        // is given in seconds of the recording, not relative to the beat.
        for (int second = 2; second < 8; ++second) {
            TBeat beat(0, averagedSignal.get());
            beat.setTime(second - 0.1);
            beat.setDuration(0.3);
            beat.setValid(true);
            beat.setBeatValue(TBeat::rrValue, 1.0);
            beat.setBeatValue(TBeat::meanRRValue, 1.0);
            beat.setLeadValue(0, TBeat::rWaveColumn, second);
            beat.setLeadValue(0, TBeat::qrsPolarityColumn, 1);
            // The beat is read back from the list into the same variable, so the averager gets it
            // as the list holds it.
            ASSERT_TRUE(averagedBeats->getBeat(averagedBeats->addBeat(beat), beat));
            averager->addBeat(beat);
        }
        // A rejected beat would change the average, so the count is settled before any row is
        // measured.
        ASSERT_EQ(averager->getAveragedBeatCount(), 6) << rateHz;
        display.setAverage(averager.get());
        display.setVisibleAverage(true);
        ASSERT_EQ(display.averageStripWidth(), 160);
        // The R lies 0.3 s into the 0.8-s segment: columns 60 and 61 of the strip.
        int top = display.picture().height();
        // Columns 58 to 63 leave a margin around the R. The search starts from the picture's
        // height, so if no black pixel is found the height check below fails.
        for (int x = 58; x <= 63; ++x)
            for (int y = 0; y < display.picture().height(); ++y)
                if (pixel(x, y) == black) top = std::min(top, y);
        // Column 30 lies well before the R. The scan starts at row 30 to stay clear of the lead
        // name, which is written from row 10.
        const std::vector<int> level = [&] {
            std::vector<int> rows;
            for (int y = 30; y < display.picture().height(); ++y)
                if (pixel(30, y) == black) rows.push_back(y);
            return rows;
        }();
        ASSERT_EQ(level.size(), 1u) << rateHz << " Hz: one row of baseline away from the R";
        // 1 mV is 80 rows at 200 pixels a second. The baseline check that follows expects row 202
        // because 20 counts at 80 rows per 1000 are 1.6 rows below row 200.
        EXPECT_NEAR(level[0] - top, 80, 2) << rateHz << " Hz";
        // The averaged windows are taken less their own mean, which the R lifts by about 20 counts.
        EXPECT_NEAR(level[0], 202, 1) << rateHz << " Hz: on the lead's baseline";
    }
}

// One drawing set-up and where its parts must appear. The two cases differ in samples per column:
// 2500 samples on 1000 columns, and 1000 samples on 1200.
struct PageCase {
    const char* name;
    int width;
    double view;
    int rate;
    double seconds;
    // First sample of the newest, unfinished page, a multiple of the page length: 7 s of 5-s pages
    // at 500 Hz gives 2500.
    int pageStart;
    // Column of the newest sample, truncated. For the envelopes it is sample 999 of the page, 999
    // × 1000 / 2500 = 399.6; for the joined samples it is 499 × 1200 / 1000 = 598.8.
    int sweep;
    // Row of +500 counts. At 600 pixels a second 0.5 mV is 120 rows, hence row 81 in the second
    // case against 161 in the first.
    int plusRow;
    int minusRow;
};

// Envelopes at 5 s on 1000 pixels; samples joined at 2 s on 1200 pixels.
const PageCase pageCases[] = {
    {"envelopes", 1000, 5.0, 500, 7.0, 2500, 399, 161, 240},
    {"expanded", 1200, 2.0, 500, 3.0, 1000, 598, 81, 320},
};

TEST_F(SignalMonitorTest, TheSweepLineStandsAtTheNewestSampleWithThePreviousPageToItsRight)
{
    for (const PageCase& c : pageCases) {
        SCOPED_TRACE(c.name);
        // Size and span are set before the signal is attached, because the picture is read with no
        // further redraw.
        display.resize(c.width, 400);
        display.setViewTime(c.view);
        attach(makeSignal(1, c.rate, c.seconds, pages(c.pageStart)));
        EXPECT_TRUE(columnIs(c.sweep, black));
        // Four columns right of the sweep stay free of trace, which separates the new page from
        // the old one.
        for (int x = c.sweep + 1; x <= c.sweep + 4; ++x)
            EXPECT_FALSE(columnHas(x, black)) << x;
        EXPECT_EQ(pixel(c.sweep / 2, c.plusRow), black);
        EXPECT_NE(pixel(c.sweep / 2, c.minusRow), black);
        // Halfway between the sweep and the right edge, (399 + 1000) / 2 = 699 in the first case,
        // where samples of the previous page are still showing.
        const int tailColumn = (c.sweep + c.width) / 2;
        EXPECT_EQ(pixel(tailColumn, c.minusRow), black);
        EXPECT_NE(pixel(tailColumn, c.plusRow), black);
    }
}

TEST_F(SignalMonitorTest, ASignalShorterThanAPageLeavesNothingRightOfTheSweepOrTheZeroLevelAsEnvelopes)
{
    display.setViewTime(5);
    attach(makeSignal(1, 500, 2, pages(0)));
    EXPECT_TRUE(columnIs(399, black));
    EXPECT_EQ(pixel(200, 161), black);
    // With envelopes, the part of the page without samples is drawn at the zero level, row 200.
    EXPECT_EQ(pixel(700, 200), black);
    EXPECT_NE(pixel(700, 161), black);

    display.resize(1200, 400);
    display.setViewTime(2);
    attach(makeSignal(1, 500, 1, pages(0)));
    EXPECT_TRUE(columnIs(598, black));
    EXPECT_EQ(pixel(300, 81), black);
    // With joined samples there is no line at all beyond the last one, unlike the envelope case
    // above.
    EXPECT_FALSE(columnHas(900, black));
}

TEST_F(SignalMonitorTest, ClippedSamplesAreDrawnInTheirOwnColour)
{
    const PageCase& envelopes = pageCases[0];
    // Runs are in sample indices of the recording. Less the page start of 2500 and at 0.4 columns
    // a sample, 2600 to 2700 covers columns 40 to 80, so column 60 is inside and column 100
    // outside.
    ListedRuns envelopeRuns({{2600, 2700}});
    display.setClippingFinder(&envelopeRuns);
    attach(makeSignal(1, envelopes.rate, envelopes.seconds, pages(envelopes.pageStart)));
    EXPECT_EQ(pixel(60, 161), red);
    EXPECT_EQ(pixel(100, 161), black);

    const PageCase& expanded = pageCases[1];
    // Here a sample is 1.2 columns and the page starts at 1000, so the run covers columns 120 to
    // 240.
    ListedRuns expandedRuns({{1100, 1200}});
    display.setClippingFinder(&expandedRuns);
    display.resize(expanded.width, 400);
    display.setViewTime(expanded.view);
    attach(makeSignal(1, expanded.rate, expanded.seconds, pages(expanded.pageStart)));
    EXPECT_EQ(pixel(180, 81), red);
    EXPECT_EQ(pixel(300, 81), black);
}

TEST_F(SignalMonitorTest, AMisbehavingFinderNeitherHangsTheDrawingNorMarksOutsideThePage)
{
    const PageCase& c = pageCases[0];
    // This finder repeats one answer, so a drawing loop that trusts it to move forward would never
    // end. The other one claims a run far beyond both ends of the recording.
    FixedAnswer stuck(0, 0, true);
    FixedAnswer everything(-100000, 100000000, false);
    for (IClippingFinder* finder : std::initializer_list<IClippingFinder*>{&stuck, &everything}) {
        display.setClippingFinder(finder);
        attach(makeSignal(1, c.rate, c.seconds, pages(c.pageStart)));
        EXPECT_TRUE(columnIs(c.sweep, black));
    }
    // The bound is generous: it tells a loop that gives up from one that runs away.
    EXPECT_LT(stuck.calls, 100000);
}

TEST_F(SignalMonitorTest, PulsesOfThePageAndOfTheTailAreMarkedAndNoOthers)
{
    const PageCase& c = pageCases[0];
    // The window runs from 2 s to the 7-s end; the current page from 5 s.
    Pulses pulses({1.5, 3.0, 6.0, 7.5});
    display.setPacemakerPulses(&pulses);
    attach(makeSignal(1, c.rate, c.seconds, pages(c.pageStart)));
    // At 200 pixels a second the 6-s pulse is 1 s into the current page, column 200, and the 3-s
    // pulse is at column 600 of the previous one. The marks reach past the trace, above a positive
    // value and below a negative one.
    EXPECT_EQ(pixel(200, 161 - 30), maroon);
    EXPECT_EQ(pixel(600, 240 + 30), maroon);
    // Columns 300 and 500 are where the pulses at 1.5 s and 7.5 s would fall if those outside the
    // window were drawn.
    EXPECT_FALSE(columnHas(300, maroon));
    EXPECT_FALSE(columnHas(500, maroon));
    // The change is made in the pulse object, so the test asks for the redraw itself before it
    // reads the picture.
    pulses.setVisible(false);
    display.updateGraphic();
    EXPECT_FALSE(columnHas(200, maroon));
}

TEST_F(SignalMonitorTest, BadPulsesAreSkipped)
{
    const PageCase& c = pageCases[0];
    // Besides values that are not finite or are negative, the list is out of order: 6.0 comes
    // before 3.0.
    Pulses pulses({nan, 6.0, 3.0, std::numeric_limits<double>::infinity(), -1.0});
    display.setPacemakerPulses(&pulses);
    attach(makeSignal(1, c.rate, c.seconds, pages(c.pageStart)));
    EXPECT_TRUE(columnIs(c.sweep, black));
}

TEST_F(SignalMonitorTest, AThreePixelSeparatorInTheGridColourEndsTheStrip)
{
    attach(makeSignal(1, 500, 5));
    attachAverager(1);
    // The separator is centred on the strip's end at column 160, so it covers one column on either
    // side.
    for (int x : {159, 160, 161})
        EXPECT_TRUE(columnIs(x, silver)) << x;
    EXPECT_FALSE(columnIs(162, silver));
}

TEST_F(SignalMonitorTest, AGridColourShowsAtTheNextRedrawWhileAClassColourOnlyChangesTheTable)
{
    attach(makeSignal(1, 500, 5));
    // Green is the same number in both byte orders, so it needs no conversion.
    constexpr QRgb green = 0x00FF00;
    display.setColorCode("grid", 0x00FF00);
    EXPECT_EQ(pixel(40, 350), green);
    // A colour of -1 brings back the stock one, and names are matched without regard to case.
    display.setColorCode("GRID", -1);
    EXPECT_EQ(pixel(40, 350), silver);

    const QImage before = display.picture().copy();
    display.setColorCode("Normal", 0x0000FF);
    EXPECT_EQ(display.picture(), before);
    EXPECT_EQ(display.colorTable().find("normal"), 0x0000FF);
}

TEST_F(SignalMonitorTest, SampleMarksShowOnlyFromAFourPixelStep)
{
    display.resize(1200, 400);
    display.setViewTime(2);
    display.setSampleMarks(true);
    // 1200 columns over 2 s are 600 a second: 6 pixels a sample at 100 Hz, but 1.2 at 500 Hz,
    // which is too dense for marks.
    for (const auto& [rate, marked] : {std::pair{100, true}, {500, false}}) {
        attach(makeSignal(1, rate, 3, pages(0)));
        // 6 pixels a sample at 100 Hz: the tenth sample's point is column 60.
        EXPECT_EQ(pixel(60, 80) == black, marked) << rate << " Hz";
        // The trace itself is at row 81 at both rates, so only the mark accounts for the pixel one
        // row higher.
        EXPECT_EQ(pixel(60, 81), black);
    }
}

TEST_F(SignalMonitorTest, STLevelsAreWrittenInTheStripWithTheUsersDecimalSeparator)
{
    attach(makeSignal(4, 500, 5));
    attachAverager(4);
    // 0.05 is written as dashes, just like a level that is not a number, while 0.1 is written with
    // its sign.
    const double levels[] = {0.05, 0.1, -0.2, nan};
    for (int channel = 0; channel < 4; ++channel)
        display.setSTLevel(channel, levels[channel]);
    const auto device = texts();
    const char* expected[] = {"---", "+0.1", "-0.2", "---"};
    int row = 0;
    for (const RecordedText& text : device->texts()) {
        // Levels start 30 pixels before the end of the 160-pixel strip; the lead names, at x = 5,
        // are passed over.
        if (text.topLeft.x() != 130) continue;
        // Stops the test before an extra text could index past the end of expected.
        ASSERT_LT(row, 4);
        EXPECT_EQ(text.text.toStdString(), expected[row]);
        EXPECT_EQ(text.topLeft.y(), row * 100 + 10);
        EXPECT_TRUE(text.bold);
        EXPECT_EQ(text.pen.rgb() & 0xFFFFFF, grey);
        ++row;
    }
    EXPECT_EQ(row, 4);

    // The default locale belongs to the whole process, so it is put back below. The check between
    // is an EXPECT, which lets the reset run even when it fails.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_NE(texts()->find("+0,1"), nullptr);
    QLocale::setDefault(QLocale::c());
}

TEST_F(SignalMonitorTest, NoSTTextInAStripOfFortyPixelsOrLess)
{
    attach(makeSignal(1, 500, 5));
    attachAverager(1);
    // The strip is 0.16 of the width, truncated: 250 gives 40 and 260 gives 41, either side of the
    // limit.
    for (const auto& [width, strip, written] : {std::tuple{250, 40, false}, {260, 41, true}}) {
        display.resize(width, 400);
        display.updateGraphic();
        EXPECT_EQ(display.averageStripWidth(), strip);
        EXPECT_EQ(texts()->find("---") != nullptr, written) << width;
    }
}

TEST_F(SignalMonitorTest, LeadNamesAreBoldInTheNameLabelColour)
{
    attach(makeSignal(3, 500, 5));
    // A hidden lead gives up its row: two leads share 400 rows, so L3 is written at 200 + 10.
    display.setVisibleChannel(1, false);
    display.setColorCode("NameLabel", 0x0000FF);
    const auto device = texts();
    for (const auto& [name, top] : {std::pair{"L1", 10}, {"L3", 210}}) {
        const RecordedText* text = device->find(name);
        ASSERT_NE(text, nullptr) << name;
        EXPECT_EQ(text->topLeft, QPoint(5, top));
        EXPECT_TRUE(text->bold);
        EXPECT_EQ(text->pen.rgb() & 0xFFFFFF, red);
    }
    EXPECT_EQ(device->find("L2"), nullptr);
}

TEST_F(SignalMonitorTest, AStripAsLongAsTheSpanLeavesOnlyGridStripAndNames)
{
    attach(makeSignal(2, 500, 5, pages(0)));
    attachAverager(2);
    display.setViewTime(2);
    // Spans of 2 × 0.4 = 0.8 s and 2 × 0.3 = 0.6 s: the first equals the averaged segment, the
    // second is shorter, and the strip is capped at the full width.
    for (double unit : {0.4, 0.3}) {
        display.setWidthUnit(unit);
        EXPECT_EQ(display.averageStripWidth(), 1000);
        EXPECT_EQ(display.signalAreaWidth(), 0);
        EXPECT_NE(texts()->find("L2"), nullptr);
    }
}

TEST_F(SignalMonitorTest, APageOneSampleShorterThanTheColumnsIsDrawnSampleBySample)
{
    // 2.2 s on 1100 pixels at 500 Hz with a 0.8-s averaged beat: the strip
    // truncates to 399 pixels, leaving 701 columns for a page of 700 samples.
    display.resize(1100, 400);
    display.setViewTime(2.2);
    attach(makeSignal(1, 500, 3, pages(0)));
    attachAverager(1);
    ASSERT_EQ(display.averageStripWidth(), 399);
    // The sweep stands at 399 + 99 × 701 / 700 = 498, bare paper to its right.
    EXPECT_TRUE(columnIs(498, black));
    // Starts beyond the separator and skips the four blank columns after the sweep. With 700
    // samples on 701 columns, a drawing that gave a column only its own samples would leave a
    // hole, so every other column is checked.
    for (int x = 402; x < 1100; ++x)
        if (x < 499 || x > 502) {
            ASSERT_EQ(pixel(x, 101), black) << x;
        }
}

TEST_F(SignalMonitorTest, ADetachedMonitorShowsNoTrace)
{
    attach(makeSignal(1, 500, 7, pages(2500)));
    display.setSignal(nullptr);
    // A step of 7 samples the width; the whole column must be paper, so even a grid line would
    // fail.
    for (int x = 0; x < 1000; x += 7)
        ASSERT_TRUE(columnIs(x, white)) << x;
}

TEST_F(SignalMonitorTest, ChannelAndSTIndicesOutsideTheSixteenAreIgnored)
{
    attach(makeSignal(13, 500, 3));
    EXPECT_EQ(display.getVisibleChannelCount(), 13);
    // 16 is the first index past the end. The setters drop such indices and the getters answer
    // false and 0.
    for (int channel : {16, -1, 20}) {
        display.setVisibleChannel(channel, false);
        EXPECT_FALSE(display.getVisibleChannel(channel));
        display.setSTLevel(channel, 3.0);
        EXPECT_EQ(display.getSTLevel(channel), 0.0);
    }
    EXPECT_EQ(display.getVisibleChannelCount(), 13);
}

TEST_F(SignalMonitorTest, LeadsTheAveragerDoesNotHaveGetNoAveragedBeat)
{
    attach(makeSignal(13, 500, 5));
    attachAverager(8);
    const auto device = texts();
    int written = 0;
    for (const RecordedText& text : device->texts())
        written += text.text == "---" ? 1 : 0;
    // Levels were never set, so dashes mark the leads that have an average: the first eight of
    // thirteen.
    EXPECT_EQ(written, 8);
    // The flat averages lie on the zero lines of 30-pixel rows.
    for (int row = 0; row < 13; ++row)
        EXPECT_EQ(pixel(80, 15 + 30 * row) == black, row < 8) << row;
}

TEST_F(SignalMonitorTest, ASignalOfDoublesIsDrawnFromItsTruncatedValues)
{
    const PageCase& c = pageCases[0];
    TBufferedSignal<double> doubles(1000, 8000, 1, c.rate);
    doubles.setRange(-32.768, 32.768);
    doubles.setBits(16);
    std::vector<double> values(3500);
    // Truncation turns ±500.7 into ±500, the rows of the other page tests. The infinite sample
    // falls at column 200, away from the columns checked.
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = k < 2500 ? -500.7 : k == 3000 ? std::numeric_limits<double>::infinity() : 500.7;
    const double* channels[] = {values.data()};
    doubles.appendChannelData(channels, static_cast<int>(values.size()));
    display.setSignal(&doubles);
    EXPECT_TRUE(columnIs(c.sweep, black));
    EXPECT_EQ(pixel(100, c.plusRow), black);
    EXPECT_EQ(pixel(700, c.minusRow), black);
    // The signal is local to this test and would be destroyed before the display, so it is
    // detached here.
    display.setSignal(nullptr);
}

TEST_F(SignalMonitorTest, KeysGoOnToTheWindowAndAClickTakesTheFocus)
{
    EXPECT_EQ(display.focusPolicy(), Qt::ClickFocus);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&display, &key);
    // Qt offers a key event that a widget leaves unaccepted to the parent widget, which is how the
    // window gets it.
    EXPECT_FALSE(key.isAccepted());
}

// A stock colour set gives the labels silver on white; a user's set may give them the paper's own colour.
TEST_F(SignalMonitorTest, LeadNamesAndSTLevelsKeepATracesContrastWithThePaper)
{
    struct Case {
        TColor label, paper;
    };
    const Case cases[] = {{0xC0C0C0, 0xFFFFFF}, {0xFFFFFF, 0xFFFFFF}, {0x202020, 0x000000}, {0x0000FF, 0xFFFFFF}};
    attach(makeSignal(2, 500, 5));
    attachAverager(2);
    // Only the first lead gets a level, so a value and the dashes both appear among the texts
    // checked.
    display.setSTLevel(0, 1.5);
    for (const Case& c : cases) {
        display.setColorCode("NameLabel", c.label);
        display.setColorCode("Background", c.paper);
        const QRgb paper = displays::toQColor(c.paper).rgb();
        const auto device = texts();
        for (const char* text : {"L1", "L2", "+1.5", "---"}) {
            const RecordedText* drawn = device->find(text);
            ASSERT_NE(drawn, nullptr) << text;
            EXPECT_GE(displays::contrastRatio(drawn->pen.rgb(), paper), displays::minTraceContrast)
                << text << " in " << std::hex << c.label << " on " << c.paper;
            // Written on a patch of paper: no trace runs through the text.
            EXPECT_EQ(drawn->backgroundMode, Qt::OpaqueMode) << text;
            EXPECT_EQ(drawn->background.rgb(), paper) << text;
        }
    }
}

class ClearedChannels final : public IClearedLeads {
public:
    // The answer depends on the channel alone, whatever range is asked about.
    bool isCleared(int channel, int, int) const override { return channel == 1; }
};

TEST_F(SignalMonitorTest, AClearedLeadIsNamedAsClearedAndTheOthersAsThemselves)
{
    attach(makeSignal(3, 500, 5));
    ClearedChannels cleared;
    display.setClearedLeads(&cleared);
    const auto device = texts();
    EXPECT_NE(device->find("L1"), nullptr);
    EXPECT_NE(device->find("L2 deshabilitada"), nullptr);
    // find() compares whole texts, so the longer label does not count as a plain L2.
    EXPECT_EQ(device->find("L2"), nullptr);
    EXPECT_NE(device->find("L3"), nullptr);
    display.setClearedLeads(nullptr);
    EXPECT_NE(texts()->find("L2"), nullptr);
}

}  // namespace

TEST_F(SignalMonitorTest, ALeftDoubleClickSignalsItsMonitorAndOtherButtonsDoNot)
{
    display.resize(400, 200);
    QSignalSpy doubleClicks(&display, &TSignalMonitorDisplay::dblClick);
    QTest::mouseDClick(&display, Qt::RightButton, {}, QPoint(100, 50));
    QTest::mouseDClick(&display, Qt::MiddleButton, {}, QPoint(100, 50));
    EXPECT_EQ(doubleClicks.count(), 0);
    QTest::mouseDClick(&display, Qt::LeftButton, {}, QPoint(100, 50));
    // The next line takes the first recorded signal, which must exist, so a failure here ends the
    // test.
    ASSERT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(doubleClicks.front().front().value<TSignalMonitorDisplay*>(), &display);
}

}  // namespace signal_monitor_display_test
