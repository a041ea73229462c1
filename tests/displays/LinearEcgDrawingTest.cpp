/*
 * Checks what the strip draws, by reading colours back from its picture and by recording the texts
 * it writes with their place, pen and font. Synthetic signals, often a flat lead, let the row of
 * the trace and the column of a moment be worked out beforehand: on the usual 1000 by 400 picture
 * a single lead lies on row 200, and a 10-s view has 100 columns to the second. Fakes stand in for
 * clipping finders and cleared leads, and the display reaches them through plain pointers, so
 * their lifetime matters.
 */
#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTest>

#include "BuiltInColourSets.h"
#include "DisplayFakes.h"
#include "PictureReading.h"
#include "StripFixture.h"
#include "displays/VisibleColour.h"
#include "support/RecordingPaintDevice.h"

namespace linear_ecg_drawing_test {

namespace {

// Kept as 0xRRGGBB without alpha, so colours taken from Qt objects are masked with 0xFFFFFF before
// a comparison. Colour codes given to the display have red in the low byte instead: 0x0000FF is
// red there.
constexpr QRgb white = 0xFFFFFF;
constexpr QRgb black = 0x000000;
constexpr QRgb silver = 0xC0C0C0;
constexpr QRgb purple = 0x800080;
constexpr QRgb red = 0xFF0000;
constexpr QRgb maroon = 0x800000;
constexpr QRgb backSelect = 0xD0D0D0;

class LinearEcgDrawingTest : public StripTest {
protected:
    // A flat lead (drawn on row 200 of the picture) at 100 Hz.
    void attachFlat(double seconds = 60, int rateHz = 100) { attach(makeSignal(1, rateHz, seconds)); }

    // Counts the pixels of a colour in a rectangle.
    int count(QRect area, QRgb colour) const { return countPixels(display.picture(), area, colour); }

    // The texts the display writes into a picture of its size.
    std::unique_ptr<RecordingPaintDevice> texts() { return recordTexts(display); }
};

TEST_F(LinearEcgDrawingTest, TheGridShowsMillimetresAsLinesOrDotsByTheScale)
{
    attachFlat();
    // With 50 pixels to 5 mm a millimetre is 10, so column 500 is a 5-mm line and column 510 a
    // millimetre line. Rows 101 to 109 stay clear of the horizontal lines at 100 and 110, which
    // would add silver to the counts.
    display.setViewTime(4);  // 50 pixels per 5 mm: dotted millimetre lines
    EXPECT_EQ(count({500, 101, 1, 9}, silver), 9) << "5-mm lines are solid";
    const int dotted = count({510, 101, 1, 9}, silver);
    EXPECT_GT(dotted, 0);
    EXPECT_LT(dotted, 9);
    // A millimetre is 4 pixels now. (504, 104) is a crossing and must be a lone dot, so the pixels
    // below and beside it have to be bare.
    display.setViewTime(10);  // 20 pixels per 5 mm: millimetre dots
    EXPECT_EQ(pixel(504, 104), silver);
    EXPECT_EQ(count({504, 105, 1, 3}, silver) + count({505, 104, 3, 1}, silver), 0);
    EXPECT_EQ(count({500, 101, 1, 19}, silver), 19);
    display.setViewTime(20);  // 10 pixels per 5 mm: only the 5-mm lines
    EXPECT_EQ(pixel(510, 105), silver);
    EXPECT_EQ(pixel(504, 104), white);
    display.setViewTime(25);  // 8 pixels per 5 mm: no grid
    EXPECT_EQ(count({480, 90, 40, 40}, silver), 0);
}

TEST_F(LinearEcgDrawingTest, FewerSamplesThanColumnsAreDrawnOneByOneAndMoreAsEnvelopesWithTheCalibrator)
{
    attachFlat(60, 500);
    // The number of samples in view decides the way of drawing: at 500 Hz 1.6 s hold 800, fewer
    // than the 1000 columns, while 2 s hold exactly 1000, enough for envelopes and the calibrator.
    display.setViewTime(1.6);  // 800 samples on 1000 columns
    EXPECT_EQ(pixel(500, 200), black);
    EXPECT_EQ(pixel(990, 200), black) << "the trace runs to the right edge";
    EXPECT_EQ(count({900, 0, 100, 190}, black), 0) << "no calibrator";
    // With 200 pixels to 10 mm the calibrator's pulse runs from 100 rows below baseline 200 to 100
    // rows above it. Its 100 columns are split into 25 of lead-in, 50 of pulse and 25 of lead-out,
    // which puts the edges at 925 and 975.
    display.setViewTime(2);  // 1000 samples: 100 pixels per 5 mm, a calibrator 100 columns wide
    EXPECT_EQ(pixel(500, 200), black);
    EXPECT_EQ(pixel(910, 300), black) << "lead-in at baseline + 100";
    EXPECT_EQ(pixel(950, 100), black) << "the pulse at baseline - 100";
    EXPECT_EQ(pixel(990, 300), black) << "lead-out";
    EXPECT_EQ(count({925, 101, 1, 199}, black), 199) << "the rising edge at 1000 - 75";
    EXPECT_EQ(count({975, 101, 1, 199}, black), 199) << "the falling edge at 1000 - 25";
    EXPECT_NE(pixel(910, 200), black) << "the trace stops where the calibrator starts";
    display.setShowCalibrator(false);
    EXPECT_EQ(pixel(910, 200), black);
    EXPECT_NE(pixel(950, 100), black);
}

TEST_F(LinearEcgDrawingTest, AMillivoltSpansTenMillimetresOverTheHeightUnit)
{
    // The step to 1 mV comes at sample 500, which is column 500 in a 10-s view, so columns 200 and
    // 800 each read one level. They differ by 40 rows at unit 1 and by 80 at 0.5.
    attach(makeSignal(1, 100, 20, [](int, int k) { return k < 500 ? 0 : 1000; }));
    for (double heightUnit : {1.0, 0.5}) {
        display.setHeightUnit(heightUnit);
        const std::vector<int> low = rowsIn(200, black);
        const std::vector<int> high = rowsIn(800, black);
        ASSERT_EQ(low.size(), 1u);
        ASSERT_EQ(high.size(), 1u);
        EXPECT_NEAR(low[0] - high[0], 40 / heightUnit, 1) << heightUnit;
    }
}

TEST_F(LinearEcgDrawingTest, BeatsTakeTheColourOfTheirClassLabelBeforeItsSubtype)
{
    attachFlat();
    LabelledClasses labelled(signal.get(), beats.get());
    TBeatClass* ventricular = labelled.add(1, "aberrante");
    TBeatClass* fusion = labelled.add(2);
    addBeat(1.0, 0.5, ventricular->getCode());
    addBeat(3.0, 0.5, 0);
    addBeat(5.0, 0.5, fusion->getCode());
    addBeat(7.0, 0.5, 99);  // no such class
    addBeat(9.0, 0.5, -1);  // discarded
    display.setBeatList(beats.get());
    display.setBeatClassification(&labelled.classes);
    // Column 120 lies in the first beat, 100 to 150, and column 90 just before it. The label's
    // type gives the purple although the class has a subtype as well.
    EXPECT_EQ(pixel(120, 200), purple);
    EXPECT_EQ(pixel(90, 200), black);
    for (int x : {320, 520, 720, 920})
        EXPECT_EQ(pixel(x, 200), black) << x;
    // The name matches whatever its case, and the new colour replaces the old one instead of
    // adding a second entry, so a single removal is enough to fall back to black.
    display.setColorCode("ventricular", 0x008000);
    EXPECT_EQ(pixel(120, 200), 0x008000u);
    display.setColorCode("Ventricular", -1);
    EXPECT_EQ(pixel(120, 200), black) << "a removed class colour leaves the signal colour";
}

TEST_F(LinearEcgDrawingTest, BeatsKeepTheColoursOfTheirTypesWhateverLanguageLabelsTheTypes)
{
    // The labels are the process's: the catalogue's come back for the tests after this one.
    struct Relabelled {
        // Saves each label before replacing it. The destructor puts them back even when an
        // assertion leaves the test early.
        Relabelled()
        {
            const char* english[] = {"Normal beat", "Ventricular ectopic", "Fusion beat", "Supraventricular",
                                     "Undetermined"};
            for (int type = 0; type < 5; ++type) {
                kept[type] = TBeatClassification::getBasicTypeLabel(type);
                TBeatClassification::setBasicTypeLabel(type, english[type]);
            }
        }
        ~Relabelled()
        {
            for (int type = 0; type < 5; ++type)
                TBeatClassification::setBasicTypeLabel(type, kept[type].c_str());
        }
        std::string kept[5];
    } relabelled;
    attachFlat();
    LabelledClasses labelled(signal.get(), beats.get());
    TBeatClass* ventricular = labelled.add(1, "aberrant");
    TBeatClass* undetermined = labelled.add(4);
    addBeat(1.0, 0.5, ventricular->getCode());
    addBeat(3.0, 0.5, undetermined->getCode());
    display.setBeatList(beats.get());
    display.setBeatClassification(&labelled.classes);
    // The colour is given under the catalogue's name while the type is labelled "Undetermined", so
    // the match has to go through the type and not through the label's text.
    display.setColorCode("Indeterminado", 0x0000C0);
    EXPECT_EQ(pixel(120, 200), purple);
    EXPECT_EQ(pixel(320, 200), 0xC00000u);
}

TEST_F(LinearEcgDrawingTest, TheSelectionLiesUnderTheGridAndIsCrossHatchedForAnInvalidBeat)
{
    attachFlat();
    addBeat(2.0, 0.5);
    addBeat(4.0, 0.5, -1);
    display.setBeatList(beats.get());
    display.setSelectedBeatId(0);
    // Beat 0 covers columns 200 to 250. (225, 50) misses the dots, which lie 4 pixels apart, and
    // shows the selection; (224, 52) is one of them and shows that the grid is drawn afterwards.
    EXPECT_EQ(pixel(225, 50), backSelect);
    EXPECT_EQ(pixel(224, 52), silver) << "a grid dot over the selection";
    EXPECT_EQ(pixel(190, 50), white);
    display.setSelectedBeatId(1);
    // The square has 900 pixels. A solid fill would colour nearly all of them and a missing one
    // none, so a count between 30 and 600 means a pattern.
    const int hatched = count({410, 30, 30, 30}, backSelect);
    EXPECT_GT(hatched, 30);
    EXPECT_LT(hatched, 600);
    EXPECT_EQ(pixel(225, 50), white);
#ifdef NDEBUG
    beats->unreadable.insert(1);
    // The list has changed without the display being told, so it is asked to draw again.
    display.updateGraphic();
    EXPECT_EQ(count({410, 30, 30, 30}, backSelect), 0) << "a selection the list cannot read is not drawn";
#endif
}

TEST_F(LinearEcgDrawingTest, TheFocusFrameOfTheSelectionShowsOnlyWhileFocused)
{
    attachFlat();
    addBeat(2.0, 0.5);
    display.setBeatList(beats.get());
    display.setSelectedBeatId(0);
    display.activateWindow();
    // A widget has the focus only in an active window, and the window system activates it some
    // time after the request, so the test waits first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&display));
    const QRgb light = display.palette().color(QPalette::Light).rgb() & 0xFFFFFF;
    const QRgb dark = display.palette().color(QPalette::Dark).rgb() & 0xFFFFFF;
    display.setFocus();
    ASSERT_TRUE(display.hasFocus());
    // The frame lies just inside the beat's columns 200 to 250, light on the left and dark on the
    // right.
    EXPECT_EQ(pixel(201, 110), light);
    EXPECT_EQ(pixel(248, 110), dark);
    display.clearFocus();
    EXPECT_NE(pixel(201, 110), light);
    EXPECT_NE(pixel(248, 110), dark);
}

TEST_F(LinearEcgDrawingTest, ClippedRunsAreDrawnInTheClippedColour)
{
    attachFlat();
    ListedRuns finder({{300, 350}, {700, 720}});
    display.setClippingFinder(&finder);
    // At 100 Hz a 10-s view puts sample n on column n; a 5-s view doubles that, so sample 320
    // moves to column 640. Both ways of drawing have to heed the finder.
    EXPECT_EQ(pixel(320, 200), red);
    EXPECT_EQ(pixel(710, 200), red);
    EXPECT_EQ(pixel(360, 200), black);
    display.setViewTime(5);  // 500 samples on 1000 columns: sample by sample
    EXPECT_EQ(pixel(320 * 2, 200), red);
    EXPECT_EQ(pixel(360 * 2, 200), black);
}

TEST_F(LinearEcgDrawingTest, EveryBuiltInColourSetShowsTheTraceClippedRunsAndPacemakerMarks)
{
    attachFlat();
    ListedRuns finder({{300, 350}});
    display.setClippingFinder(&finder);
    Pulses pulses({6.0});
    display.setPacemakerPulses(&pulses);
    const auto sets = builtInColourSets();
    ASSERT_EQ(sets.size(), 5u);
    for (const auto& [name, set] : sets) {
        applyColours(display, set.colorBase);
        // A set changes the paper too, so contrast is measured against its own background and not
        // against white.
        const QRgb paper = rgb(static_cast<TColor>(numbertext::parseInt(set.colorBase.value("Background")).value()));
        const struct {
            const char* what;
            // Column 600 is the pulse at 6 s. Row 185 is on its mark, which reaches about 20 rows
            // either side of the baseline, but clear of the trace on row 200.
            QPoint at;
        } shown[] = {{"the trace", {100, 200}}, {"a clipped run", {320, 200}}, {"a pacemaker pulse", {600, 185}}};
        for (const auto& s : shown)
            EXPECT_GE(displays::contrastRatio(pixel(s.at.x(), s.at.y()), paper), displays::minTraceContrast)
                << name << ": " << s.what;
    }
}

TEST_F(LinearEcgDrawingTest, OnAPageOfAKnownResolutionMillimetresStayMillimetres)
{
    // 40-ms pulses of 1 mV at 1 s and 9 s, on a lead at 1000 Hz.
    attach(makeSignal(1, 1000, 20,
                      [](int, int k) { return (k >= 1000 && k < 1040) || (k >= 9000 && k < 9040) ? 1000 : 0; }));
    constexpr double dotsPerInch = 300;
    // 300 / 25.4 is 11.81 pixels to the millimetre, so the 250 mm that 10 s take at 25 mm/s are
    // 2953 pixels.
    constexpr double pixelsPerMm = dotsPerInch / 25.4;
    QImage page(static_cast<int>(std::lround(250 * pixelsPerMm)), static_cast<int>(std::lround(180 * pixelsPerMm)),
                QImage::Format_RGB32);
    page.setDotsPerMeterX(static_cast<int>(std::lround(dotsPerInch / 0.0254)));
    page.setDotsPerMeterY(page.dotsPerMeterX());
    {
        // The painter has to be gone before the image is read, hence a scope of its own.
        QPainter painter(&page);
        display.draw(painter, page.rect(), dotsPerInch);
    }
    const auto blackIn = [&](int x, int y) { return (page.pixel(x, y) & 0xFFFFFF) == black; };
    const int baseline = page.height() / 2;
    // The rising edges, where a row 5 mm above the baseline first meets the trace.
    std::vector<int> edges;
    const int row = baseline - static_cast<int>(5 * pixelsPerMm);
    // A pulse of 40 ms is 1 mm wide, about 12 pixels, so the gap of 50 skips the rest of the same
    // pulse and counts each one once.
    for (int x = 0; x < page.width() - 100; ++x)  // short of the calibrator
        if (blackIn(x, row) && (edges.empty() || x > edges.back() + 50)) edges.push_back(x);
    ASSERT_EQ(edges.size(), 2u);
    // 200 mm are twenty stretches of 10 mm, and a pixel of rounding in each makes the tolerance of
    // 20.
    EXPECT_NEAR(edges[1] - edges[0], 8 * 25 * pixelsPerMm, 20) << "8 s at 25 mm/s, within a pixel per 10 mm";
    EXPECT_NEAR(edges[0], 25 * pixelsPerMm, 3) << "1 s from the left edge";
    // Five pixels past the edge is still on the 12-pixel top of the pulse, and 100 pixels before
    // it is on the flat line. One black row in each column leaves no doubt about the height
    // between them.
    std::vector<int> rows;
    for (int y = 0; y < page.height(); ++y)
        if (blackIn(edges[0] + 5, y)) rows.push_back(y);
    std::vector<int> flat;
    for (int y = 0; y < page.height(); ++y)
        if (blackIn(edges[0] - 100, y)) flat.push_back(y);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_NEAR(flat[0] - rows[0], 10 * pixelsPerMm, 1) << "1 mV at 10 mm/mV, within a pixel per 10 mm";
}

TEST_F(LinearEcgDrawingTest, AFinderThatDoesNotAdvanceNeitherHangsNorFlagsOutsideThePage)
{
    attachFlat();
    // The answers are an empty run at the place asked for, one that ends before it starts, one
    // before the page and one beyond it. With 1000 samples in view, 1001 allows a call for each
    // and one more. The fake gives up after 100000 calls, so a loop that never advances still
    // ends.
    for (FixedAnswer finder : {FixedAnswer(0, 0, true), FixedAnswer(5, 2, true), FixedAnswer(-500, -100, false),
                               FixedAnswer(2000, 3000, false)}) {
        display.setClippingFinder(&finder);
        EXPECT_LE(finder.calls, 1001);
        EXPECT_EQ(pixel(500, 200), black);
        // The finder is the loop's own copy, so the display has to let go of it before the next
        // round.
        display.setClippingFinder(nullptr);
    }
    FixedAnswer everything(0, 100000, false);
    display.setClippingFinder(&everything);
    EXPECT_EQ(pixel(500, 200), red);
    // A run that covers the page must settle it in one call; a second would mean that its end was
    // not used to move on.
    EXPECT_EQ(everything.calls, 1);
}

TEST_F(LinearEcgDrawingTest, PacemakerPulsesAreMaroonLinesTenMillimetresLong)
{
    attachFlat();
    Pulses pulses({0.5, 2.0, 4.0, 30.0});
    display.setPacemakerPulses(&pulses);
    display.setStartTime(1);
    display.setViewTime(5);  // 200 pixels per second, 80 pixels per 10 mm
    // Seen from 1 s, the pulse at 2 s falls on column 200, while those at 0.5 and 30 s lie outside
    // the view. Its 80 rows are centred on baseline 200 and so take in rows 161 and 239.
    EXPECT_EQ(count({190, 170, 20, 1}, maroon), 3) << "width 3 above 150 pixels per second";
    EXPECT_EQ(count({200, 0, 1, 400}, maroon), 80);
    EXPECT_EQ(pixel(200, 161), maroon);
    EXPECT_EQ(pixel(200, 239), maroon);
    // At 100 pixels per second the same pulse sits on column 100 and its mark narrows to 2 pixels.
    display.setViewTime(10);
    EXPECT_EQ(count({90, 190, 20, 1}, maroon), 2);
    pulses.setVisible(false);
    display.updateGraphic();
    EXPECT_EQ(count({0, 170, 1000, 1}, maroon), 0);
}

TEST_F(LinearEcgDrawingTest, WithoutASignalOnlyTheBackgroundAndTheTimeLabelsAreDrawn)
{
    // Only the top 350 rows are counted, because the time labels are written below them.
    EXPECT_EQ(count({0, 0, 1000, 350}, white), 350000);
    const auto device = texts();
    ASSERT_NE(device->find("00:00:01"), nullptr);
    ASSERT_NE(device->find("00:00:09"), nullptr);
    for (const RecordedText& text : device->texts())
        EXPECT_TRUE(text.text.startsWith("00:00:")) << text.text.toStdString();
}

TEST_F(LinearEcgDrawingTest, TimeLabelsAreCentredOnTheirClockSecondsWithTheDateBeforeThem)
{
    display.resize(200, pictureHeight + TLinearEcgDisplay::scrollBarHeight);
    attachFlat();
    // The whole part is a day and the fraction the time of day. The strip starts at 10:20:37, so
    // at 20 pixels to the second 10:20:40 falls on column 60 and 10:20:45 on column 160.
    const TDateTime start = 46097 + (10 * 3600 + 20 * 60 + 37) / 86400.0;
    display.setSignalStart(start);
    QFont bold = display.font();
    bold.setBold(true);
    const int tw = QFontMetrics(bold).horizontalAdvance("00:00:00");
    const int th = QFontMetrics(bold).height();
    // A label with its 10-pixel gap must need more than the 20 pixels of one second, or the font
    // in use would not lead to the 5-s step expected below.
    ASSERT_GT((tw + 10) * 10.0 / 200, 1.0) << "a 5-s step";
    const auto device = texts();
    const RecordedText* first = device->find("10:20:40");
    const RecordedText* second = device->find("10:20:45");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->topLeft, QPoint(60 - tw / 2, pictureHeight - th - 5));
    EXPECT_EQ(second->topLeft, QPoint(160 - tw / 2, pictureHeight - th - 5));
    EXPECT_TRUE(first->bold);
    EXPECT_EQ(first->pen.rgb() & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(device->find("10:20:41"), nullptr);
    const QString date = QLocale().toString(QDate(2026, 3, 16), QLocale::ShortFormat);
    ASSERT_NE(device->find(date), nullptr);
    EXPECT_EQ(device->find(date)->topLeft, QPoint(5, pictureHeight - 2 * th - 5));
}

TEST_F(LinearEcgDrawingTest, AStartKeptInDaysIsLabelledFromItsOwnSecond)
{
    attachFlat();
    // 10:20:37 in days is 37236.9999998 s past midnight.
    display.setSignalStart(46097 + (10 * 3600 + 20 * 60 + 37) / 86400.0);
    QFont bold = display.font();
    bold.setBold(true);
    const int tw = QFontMetrics(bold).horizontalAdvance("00:00:00");
    // A label with its gap must fit into the 100 pixels of a second, or seconds would be skipped.
    // The first whole label is then 10:20:38, centred on column 100.
    ASSERT_LT((tw + 10) * 10.0 / width, 1.0) << "a label every second";
    const auto device = texts();
    EXPECT_EQ(device->find("10:20:36"), nullptr) << "a second before the strip";
    EXPECT_EQ(device->find("10:20:37"), nullptr) << "centred on the left edge, half of it would be cut";
    const RecordedText* first = device->find("10:20:38");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->topLeft.x(), 100 - tw / 2);
    ASSERT_NE(device->find("10:20:46"), nullptr);
}

// A time label centred on its second is written only where the picture holds it whole.
TEST_F(LinearEcgDrawingTest, TimeLabelsLieWholeInsideThePicture)
{
    attachFlat();
    QFont bold = display.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int tw = metrics.horizontalAdvance("00:00:00");
    ASSERT_LT(tw, 100) << "a label every second fits between its neighbours";
    struct Case {
        int width;
        double start;  // of the view, seconds into the recording
        TDateTime signalStart;
        QString first, last;
    };
    const TDateTime at10h20m35s = 46097 + (10 * 3600 + 20 * 60 + 35) / 86400.0;
    // At 1000 pixels each second gets a label, and a start at 0.5 s moves 00:00:10 to column 950,
    // where it is whole again. At 200 pixels the step is 5 s and only 10:20:40, on column 100,
    // clears both edges.
    const Case cases[] = {
        {1000, 0, 0, "00:00:01", "00:00:09"},  // the labels of 0 s and 10 s stand half outside
        {1000, 0.5, 0, "00:00:01", "00:00:10"},
        {200, 0, at10h20m35s, "10:20:40", "10:20:40"},  // every 5 s: 10:20:35 and 10:20:45 on the edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " px from " + std::to_string(c.start) + " s");
        display.resize(c.width, pictureHeight + TLinearEcgDisplay::scrollBarHeight);
        display.setSignalStart(c.signalStart);
        display.setStartTime(c.start);
        const auto device = texts();
        std::vector<QString> clock;
        for (const RecordedText& text : device->texts()) {
            // The colon tells the clock times from the lead's name and the date.
            if (!text.text.contains(':')) continue;
            clock.push_back(text.text);
            const QRect cell(text.topLeft, QSize(metrics.horizontalAdvance(text.text), metrics.height()));
            EXPECT_TRUE(QRect(0, 0, c.width, pictureHeight).contains(cell))
                << text.text.toStdString() << " at " << cell.left();
        }
        ASSERT_FALSE(clock.empty());
        // This takes the labels to be recorded in the order of writing, from left to right.
        EXPECT_EQ(clock.front(), c.first);
        EXPECT_EQ(clock.back(), c.last);
    }
}

TEST_F(LinearEcgDrawingTest, LeadNamesAreWrittenBoldAtTheTopOfTheirBands)
{
    attach(makeSignal(3, 100, 20));
    // Hiding the middle lead leaves two bands of 200 rows, so L3 moves up into the second and its
    // name stands at 200 + 10.
    display.setVisibleChannel(1, false);
    display.setColorCode("NameLabel", 0x0000FF);
    const auto device = texts();
    ASSERT_NE(device->find("L1"), nullptr);
    ASSERT_NE(device->find("L3"), nullptr);
    EXPECT_EQ(device->find("L2"), nullptr);
    EXPECT_EQ(device->find("L1")->topLeft, QPoint(5, 10));
    EXPECT_EQ(device->find("L3")->topLeft, QPoint(5, 210));
    EXPECT_TRUE(device->find("L3")->bold);
    EXPECT_EQ(device->find("L3")->pen.rgb() & 0xFFFFFF, red);
}

// However low the strip, a lead name lies in its own band, above the time
// labels (and the date) and clear of the name before it; a name with no such
// room is left out rather than written over another text.
TEST_F(LinearEcgDrawingTest, LeadNamesNeverCoverOneAnotherNorTheTimeLabelsAtAnyHeight)
{
    attach(makeSignal(13, 100, 20));
    QFont bold = display.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const bool dated : {false, true}) {
        display.setSignalStart(dated ? 46097 + 10 * 3600 / 86400.0 : 0);
        for (const int height : {20, 45, 90, 150, 250, 300, 400, 500, 600, 700, 900}) {
            SCOPED_TRACE(std::string(dated ? "dated" : "undated") + ", height " + std::to_string(height));
            display.resize(width, height + TLinearEcgDisplay::scrollBarHeight);
            const auto device = texts();
            std::vector<QRect> names;
            std::vector<QRect> clock;
            for (const RecordedText& text : device->texts()) {
                const QRect cell(text.topLeft, QSize(metrics.horizontalAdvance(text.text), metrics.height()));
                if (!text.text.startsWith('L')) {
                    clock.push_back(cell);
                    continue;
                }
                // Bands count from 0, so L7 belongs to band 6; on a strip of 300 rows, with 23 to
                // a band, its name may not start above row 138.
                const int band = text.text.mid(1).toInt() - 1;
                EXPECT_GE(cell.top(), band * (height / 13)) << text.text.toStdString() << " above its band";
                names.push_back(cell);
            }
            ASSERT_FALSE(clock.empty());
            for (std::size_t i = 0; i < names.size(); ++i) {
                for (const QRect& label : clock)
                    EXPECT_FALSE(names[i].intersects(label)) << "name " << i;
                // Comparing neighbours is enough as long as the names are recorded from the top
                // band down.
                if (i > 0) {
                    EXPECT_FALSE(names[i].intersects(names[i - 1])) << "name " << i;
                }
            }
            // Without these floors a strip that left out every name would pass. At 900 rows a band
            // has 69 and all thirteen names are due; from 300 rows at least ten.
            if (height >= 900) {
                EXPECT_EQ(names.size(), 13u);
            }
            if (height >= 300) {
                EXPECT_GE(names.size(), 10u);
            }
        }
    }
}

TEST_F(LinearEcgDrawingTest, RRMarksShowTheirPrematurityAndTheirValuesOnlyInDetail)
{
    attachFlat();
    addBeat(2.0, 0.2, 0, 0.55, 0.8);  // 0.25 s early: q = 63
    addBeat(4.0, 0.2, 0, 0.9, 0.8);   // late: q = 0
    addBeat(6.0, 0.2, 0, -1, 0.8);    // no RR (the first beat of a recording)
    display.setBeatList(beats.get());
    display.setViewTime(10);  // 100 pixels per second: triangles only
    // The expected colours are (2q, 127 - q, 0): q = 63 gives (126, 64, 0), and q = 0 gives the
    // green that a late beat shares with one on time.
    EXPECT_EQ(pixel(210, 4), qRgb(126, 64, 0) & 0xFFFFFF);
    EXPECT_EQ(pixel(410, 4), qRgb(0, 127, 0) & 0xFFFFFF);
    EXPECT_EQ(pixel(610, 4), qRgb(0, 127, 0) & 0xFFFFFF) << "an absent RR is drawn on time";
    const auto overview = texts();
    for (const RecordedText& text : overview->texts())
        EXPECT_FALSE(text.text.contains("RR")) << text.text.toStdString();
    display.setViewTime(5);  // 200 pixels per second
    // Seen from 2 s, the beat at 4 s starts on column 400 and its RR of 0.9 s is 180 columns long,
    // so the line back from it crosses column 300.
    display.setStartTime(2);
    const auto device = texts();
    ASSERT_NE(device->find(" RR 0.55"), nullptr);
    ASSERT_NE(device->find(" RR 0.90"), nullptr);
    EXPECT_EQ(device->find(" RR 0.55")->backgroundMode, Qt::OpaqueMode);
    EXPECT_EQ(device->find(" RR 0.55")->background.rgb() & 0xFFFFFF, white);
    for (const RecordedText& text : device->texts())
        EXPECT_FALSE(text.text.contains("-1")) << text.text.toStdString();
    EXPECT_EQ(pixel(10, 6), qRgb(126, 64, 0) & 0xFFFFFF) << "the RR line back to the previous beat";
    EXPECT_EQ(pixel(300, 6), qRgb(0, 127, 0) & 0xFFFFFF);
    // Taken as a length, -1 s would run 200 columns to the right of the beat at 6 s, which starts
    // on column 800, so that is where a stray line is looked for.
    EXPECT_EQ(count({825, 5, 175, 2}, qRgb(0, 127, 0) & 0xFFFFFF), 0) << "no RR line for an absent RR";
}

// The RR values run across the top of the first band, where its lead's name is written: a cleared lead's
// name, longer than a lead's, lies under their row at any height, or is left out where there is no room. A
// wave point's letter, written under its point, never covers the name of the band below either.
TEST_F(LinearEcgDrawingTest, LeadNamesAndTheBeatsTextsNeverCoverOneAnother)
{
    struct FirstLeadCleared final : IClearedLeads {
        bool isCleared(int channel, int, int) const override { return channel == 0; }
    } cleared;
    attach(makeSignal(3, 500, 20));
    display.setClearedLeads(&cleared);
    // Sixteen beats 0.3 s apart, the last at 4.6 s, spread their RR values across the whole 5-s
    // view.
    for (int beat = 0; beat < 16; ++beat)
        addBeat(0.1 + 0.3 * beat, 0.1, 0, 0.74, 0.8);
    // Every wave point of the first two leads at the picture's left edge, under the names.
    TBeat first(0, signal.get());
    // The beat is read into a copy, changed and written back. Its points at 0.01 to 0.09 s fall on
    // columns 2 to 18, where the lead names are written.
    ASSERT_TRUE(beats->getBeat(0, first));
    for (int lead = 0; lead < 2; ++lead)
        for (int wave = 0; wave < 5; ++wave)
            first.setLeadValue(lead, TBeat::pWaveColumn + wave, 0.01 + 0.02 * wave);
    beats->updateBeat(first);
    display.setBeatList(beats.get());
    display.setViewTime(5);  // 200 pixels per second: the RR values are written
    QFont regular = display.font();
    regular.setBold(false);
    QFont bold = regular;
    bold.setBold(true);
    const QString firstName = clearedLeadLabel("L1");
    for (const int height : {40, 90, 150, 400}) {
        SCOPED_TRACE(height);
        display.resize(width, height + TLinearEcgDisplay::scrollBarHeight);
        const auto device = texts();
        std::vector<QRect> names;
        std::vector<QRect> values;
        for (const RecordedText& text : device->texts()) {
            const QFontMetrics metrics(text.bold ? bold : regular);
            const QRect cell(text.topLeft, QSize(metrics.horizontalAdvance(text.text), metrics.height()));
            if (text.text.contains("RR") || (text.text.size() == 1 && QString("PQRST").contains(text.text)))
                values.push_back(cell);
            if (text.text.startsWith('L')) names.push_back(cell);
        }
        // Enough values must have been found, or the comparisons below would pass with nothing to
        // compare.
        ASSERT_GE(values.size(), 10u);
        for (const QRect& name : names)
            for (const QRect& value : values)
                EXPECT_FALSE(name.intersects(value)) << "name at " << name.top() << ", value at " << value.left();
        // Lower strips may leave the long name out, but from 150 rows on it has to appear.
        if (height >= 150) {
            EXPECT_NE(device->find(firstName), nullptr);
        }
    }
    // The fake lives in this test's body and the display in the fixture, so the pointer is
    // withdrawn before the fake goes.
    display.setClearedLeads(nullptr);
}

// However low a wave point lies, its letter stays inside the picture and clear of the clock rows
// (the date's and the times'); the points fall on whole seconds, under the time labels' middles,
// and on the first and the last column.
TEST_F(LinearEcgDrawingTest, WaveLettersStayInsideThePictureAndClearOfTheClockRows)
{
    const double times[] = {0.0, 1.0, 2.0, 3.0, 4.995};  // P, Q, R, S, T
    QFont bold = display.font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics regularMetrics(display.font());
    for (const bool dated : {false, true}) {
        // With 80 rows to the millivolt, 1000 counts put a point on row 280, 3000 on row 440,
        // already below the picture, and 30000 far beyond it.
        for (const int depth : {0, 1000, 2000, 3000, 3500, 4000, 5000, 8000, 30000}) {
            SCOPED_TRACE(std::string(dated ? "dated" : "undated") + ", points " + std::to_string(depth) +
                         " counts down");
            attach(makeSignal(1, 100, 20, [&](int, int k) {
                for (double t : times)
                    if (std::abs(k - std::lround(t * 100)) <= 2) return -depth;
                return 0;
            }));
            for (int wave = 0; wave < 5; ++wave) {
                // Each beat carries a single wave point at its own time, so the five letters are
                // written once each and far apart.
                TBeat beat(0, signal.get());
                beat.setTime(times[wave]);
                beat.setDuration(0.004);
                beat.setValid(true);
                beat.setLeadValue(0, TBeat::fiducialColumn, times[wave]);
                beat.setLeadValue(0, TBeat::pWaveColumn + wave, times[wave]);
                beats->addBeat(beat);
            }
            display.setBeatList(beats.get());
            display.setSignalStart(dated ? 46097 + 10 * 3600 / 86400.0 : 0);
            display.setViewTime(5);  // 200 pixels per second: the wave points are drawn
            const auto device = texts();
            std::vector<QRect> letters;
            std::vector<QRect> clock;
            for (const RecordedText& text : device->texts()) {
                const QFontMetrics& metrics = text.bold ? boldMetrics : regularMetrics;
                const QRect cell(text.topLeft, QSize(metrics.horizontalAdvance(text.text), metrics.height()));
                if (text.text.size() == 1 && QStringLiteral("PQRST").contains(text.text)) {
                    EXPECT_TRUE(QRect(0, 0, width, pictureHeight).contains(cell))
                        << text.text.toStdString() << " at " << cell.left() << ", " << cell.top();
                    if (depth == 0) {
                        EXPECT_EQ(cell.top(), 200 + 15) << "a letter with room stays 15 pixels under its point";
                    }
                    letters.push_back(cell);
                } else if (!text.text.isEmpty() && text.text.at(0).isDigit()) {
                    clock.push_back(cell);
                }
            }
            ASSERT_EQ(letters.size(), 5u);
            // The clock shows 1 to 4 s, since the labels of 0 and 5 s would be cut by the edges; a
            // dated strip adds one text for the date.
            ASSERT_EQ(clock.size(), dated ? 5u : 4u);
            for (const QRect& letter : letters)
                for (const QRect& label : clock)
                    EXPECT_FALSE(letter.intersects(label)) << "letter at " << letter.left() << ", " << letter.top();
        }
    }
}

TEST_F(LinearEcgDrawingTest, ColoursAreNamedIgnoringCaseAndDrawingColoursCannotBeRemoved)
{
    attachFlat();
    display.setColorCode("grid", 0x0000FF);
    EXPECT_EQ(pixel(500, 110), red);
    display.setColorCode("Background", 0x404040);
    EXPECT_EQ(pixel(510, 110), 0x404040u);
    // For a drawing colour -1 brings back the default, here white, whereas for a class colour it
    // removes the entry.
    display.setColorCode("Background", -1);
    EXPECT_EQ(pixel(510, 110), white);
    EXPECT_EQ(display.colorTable().find("BACKGROUND"), 0xFFFFFF);
#ifdef NDEBUG
    // A value above the 24 bits of a colour is ignored and the old one stays.
    display.setColorCode("Signal", 0x1000000);
    EXPECT_EQ(display.colorTable().find("Signal"), 0);
#endif
}

TEST_F(LinearEcgDrawingTest, BeatSectionsAreClippedToTheView)
{
    attachFlat();
    display.setStartTime(10);
    struct Case {
        double time, duration;
        QRect expected;
    };
    // The view runs from 10 to 20 s. A beat from 9.8 to 10.3 s keeps its last 30 columns and one
    // from 19.8 s its first 20; those that only touch an end, 9 to 10 s and from 20 s on, give an
    // empty rectangle at the origin.
    for (const Case c : {Case{12, 0.5, QRect(200, 0, 50, 400)},
                         {9.8, 0.5, QRect(0, 0, 30, 400)},
                         {19.8, 0.5, QRect(980, 0, 20, 400)},
                         {9, 1, QRect(0, 0, 0, 0)},
                         {20, 1, QRect(0, 0, 0, 0)}}) {
        TBeat beat;
        beat.setTime(c.time);
        beat.setDuration(c.duration);
        EXPECT_EQ(display.section2graphic(beat), c.expected) << c.time;
    }
}

TEST_F(LinearEcgDrawingTest, BadDataDrawsWithoutCrashing)
{
    // Brings together inputs that do not match: a beat beyond the 3-s signal that the list cannot
    // read, pulse times in falling order, a selected id that no beat has and a start past the end.
    // All that is asked is a picture of the right size.
    attach(makeSignal(16, 100, 3));
    addBeat(1, 0.3);
    addBeat(50, 0.3);  // beyond the end of the signal
    beats->unreadable.insert(1);
    display.setBeatList(beats.get());
    Pulses descending({5, 3, 1, 0.5});
    display.setPacemakerPulses(&descending);
    display.setSelectedBeatId(7);
    display.setViewTime(60);
    display.setInterpolateMode(3);
    display.setViewTime(1);
    display.setSampleMarks(true);
    display.setStartTime(100);
    EXPECT_EQ(display.picture().size(), QSize(width, pictureHeight));
    // Two leads and no samples at all: the bands are 200 rows high, which puts the baselines on
    // rows 100 and 300.
    attach(makeSignal(2, 100, 0));
    display.setSampleMarks(false);
    display.setStartTime(0);
    EXPECT_EQ(pixel(500, 100), black) << "an empty recording reads as zeros on its baselines";
    EXPECT_EQ(pixel(500, 300), black);
}

}  // namespace

}  // namespace linear_ecg_drawing_test
