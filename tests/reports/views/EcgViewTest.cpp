// The ECG strip object on the recording canvas, against the figures its
// drawing formulas give.

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/qt/DisplayFormat.h"
#include "reports/views/EcgView.h"
#include "reports/views/StripFixture.h"

namespace ecg_view_test {

namespace {

// A strip of the recording from start for duration seconds, all leads, traces only unless asked.
std::unique_ptr<TfrxEcgView> ecgStrip(StripSignal& recording, double start, double duration, bool singleColumn)
{
    // Grid and time stamps are switched off so that the segments and texts on the canvas belong to
    // the traces, the lead names, the pulse and the heart rate. The calibration pulse keeps the
    // view's default, which draws it: the pulse tests below never switch it on.
    auto view = std::make_unique<TfrxEcgView>(nullptr);
    view->setStartTime(start);
    view->setDuration(duration);
    view->setSingleColumn(singleColumn);
    view->setShowGrid(false);
    view->setShowTimeStamps(false);
    view->setSignal(&recording.filtered, &recording.rawSignal, &recording.beats, nullptr, &recording.pulses,
                    recording.allLeads());
    return view;
}

TEST(EcgViewTest, TheTraceStartsAtTheEleventhSampleAndLeavesRoomForThePulse)
{
    struct Case {
        bool calibration;
        int segments;  // of lead 0's trace: from sample 10 while j < n - Wc / v - 5
        // Where the last segment ends, truncated to a pixel: 9995 × 0.071 = 709.6 without the
        // pulse, 9895 × 0.071 = 702.5 with it.
        int lastX;
    };
    // P = 0.2 × 710 / 10 = 14.2 px; v = 0.071 px per sample; the pulse takes 0.5 × P = 100 samples.
    const Case cases[] = {{false, 9985, 10 + 709}, {true, 9885, 10 + 702}};
    auto recording = flatRecording(2, 12);
    for (const Case& c : cases) {
        auto view = ecgStrip(*recording, 0, 10, true);
        view->setShowCalibration(c.calibration);
        ASSERT_EQ(view->data().sampleCount, 10000);
        auto canvas = drawStrip(*view);
        const CanvasCall firstMove = canvas->callsOf(CanvasCall::MoveTo).at(0);
        EXPECT_EQ(firstMove.a, QPoint(10 + static_cast<int>(10 * 0.071), 20 + 100));
        std::vector<CanvasSegment> trace;
        // Two leads share the 400 px, so lead 0 has its baseline at 20 + 100 and lead 1 at 20 +
        // 300. The recording is flat, so a segment with both ends at 120 is lead 0's trace; the
        // pulse's upright lines leave that height. About 14 samples fall on one pixel, so many of
        // the counted segments have no length.
        for (const CanvasSegment& s : canvas->segments())
            if (s.from.y() == 120 && s.to.y() == 120) trace.push_back(s);
        ASSERT_EQ(static_cast<int>(trace.size()), c.segments) << c.calibration;
        EXPECT_EQ(trace.back().to.x(), c.lastX) << c.calibration;
    }
}

TEST(EcgViewTest, TheCalibrationPulseIsTenMillimetresOfTheAmplitudeAndHalfItsWidth)
{
    struct Case {
        double amplitudeScale;
        int hc;  // trunc(P / (2 × scale))
    };
    // P is 14.2 px here: 14.2 / 2 = 7.1 gives 7, 14.2 / 4 = 3.55 gives 3 and 14.2 / 1 gives 14. A
    // larger scale makes a smaller pulse.
    const Case cases[] = {{1, 7}, {2, 3}, {0.5, 14}};
    auto recording = flatRecording(1, 12);
    for (const Case& c : cases) {
        auto view = ecgStrip(*recording, 0, 10, true);
        view->setAmplitudeScale(c.amplitudeScale);
        auto canvas = drawStrip(*view);
        std::vector<CanvasSegment> vertical;
        // The second condition drops the trace's segments of no length, which also have equal x at
        // both ends.
        for (const CanvasSegment& s : canvas->segments())
            if (s.from.x() == s.to.x() && s.from.y() != s.to.y()) vertical.push_back(s);
        ASSERT_EQ(vertical.size(), 2u) << c.amplitudeScale;
        // One lead: rowH 400, baseline at Y + 200.
        EXPECT_EQ(vertical[0].from.y(), 220 + c.hc);
        EXPECT_EQ(vertical[0].to.y(), 220 - c.hc);
        EXPECT_EQ(vertical[1].from.y(), 220 - c.hc);
        EXPECT_EQ(vertical[1].to.y(), 220 + c.hc);
        // The width is 3.55 px, and each end is truncated by itself, so the distance is 3 or 4
        // depending on the fraction where the pulse begins.
        const int top = vertical[1].to.x() - vertical[0].to.x();  // half of 7.1 px
        EXPECT_TRUE(top == 3 || top == 4) << top;
    }
}

TEST(EcgViewTest, ClippedStretchesAreMarkedOnlyAboveElevenBitsAndAlsoWhenTheyReachTheEnd)
{
    // The strip is samples 1000 to 3000 of the recording.
    struct Case {
        int bits, from, to;
        bool marked;
        int firstMarked, lastMarked;  // relative to the strip
    };
    // The end of a clipped stretch is exclusive and the marks are relative to sample 1000: 1500 to
    // 1600 gives 500 to 599. The third stretch is cut at the strip's last sample, 1999, and the
    // last one, which begins before the strip, at its first, 0.
    const Case cases[] = {
        {11, 1500, 1600, false, 0, 0},      {12, 1500, 1600, true, 500, 599},
        {12, 2500, 3500, true, 1500, 1999},  // reaches the end of the strip
        {12, 2500, 2999, true, 1500, 1998},  // ends one sample before it
        {16, 500, 1100, true, 0, 99},
    };
    for (const Case& c : cases) {
        auto recording = clippedRecording(c.bits, c.from, c.to);
        auto view = ecgStrip(*recording, 1, 2, true);
        const std::string label = std::to_string(c.bits) + " " + std::to_string(c.from) + "-" + std::to_string(c.to);
        EXPECT_EQ(view->data().hasSaturation, c.marked) << label;
        const std::vector<std::uint8_t>& flags = view->data().saturated.at(0);
        const auto first = std::find(flags.begin(), flags.end(), 1);
        // At 11 bits the same stretch that is marked at 12 must leave no flag at all, and there is
        // no marked stretch to look for on the canvas.
        if (!c.marked) {
            EXPECT_EQ(first, flags.end()) << label;
            continue;
        }
        EXPECT_EQ(first - flags.begin(), c.firstMarked) << label;
        // Searching backwards gives a reverse iterator whose base() is one past the element found,
        // hence the - 1 for its index.
        EXPECT_EQ(std::find(flags.rbegin(), flags.rend(), 1).base() - flags.begin() - 1, c.lastMarked) << label;
        // First and last alone would let a gap through; the number of flags has to fill the whole
        // stretch, such as 599 - 500 + 1 = 100.
        EXPECT_EQ(std::count(flags.begin(), flags.end(), 1), c.lastMarked - c.firstMarked + 1) << label;
        auto canvas = drawStrip(*view);
        EXPECT_FALSE(segmentsIn(*canvas, QColor(0xC0, 0xC0, 0xC0)).empty()) << label;
    }
}

TEST(EcgViewTest, TimeStampsCountFromTheRecordingStartInEachColumn)
{
    // The date in the last case is written in the default locale's format, so it is fixed to month
    // first. The default holds for the whole process and is set back at the end for the tests that
    // follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        bool singleColumn;
        // In days, where the fraction is the time of day: .5 is noon, so the first second reads
        // 12:00:01. With 0 the stamps count from 00:00:00 and no date is written.
        double origin;
        std::vector<std::pair<QString, QPoint>> labels;  // the first ones
    };
    // tw = 48: label x = trunc(W / k × s / 10) − 24, dropped below −20.
    const Case cases[] = {
        {true, 0, {{"00:00:01", {10 + 47, 405}}, {"00:00:02", {10 + 118, 405}}}},
        {false, 0, {{"00:00:01", {10 + 11, 405}}, {"00:00:01", {10 + 355 + 11, 405}}, {"00:00:02", {10 + 47, 405}}}},
        {true, 46086.5, {{"3/5/26", {15, 395}}, {"12:00:01", {10 + 47, 405}}}},
    };
    auto recording = flatRecording(2, 12);
    for (const Case& c : cases) {
        auto view = ecgStrip(*recording, 0, 10, c.singleColumn);
        view->setShowTimeStamps(true);
        view->setTimeOrigin(c.origin);
        auto canvas = drawStrip(*view);
        std::vector<CanvasCall> texts;
        // The grey colour tells the time stamps and the date from the other texts, such as the
        // lead names.
        for (const CanvasCall& call : canvas->texts())
            if (call.font.color == QColor(0x80, 0x80, 0x80)) texts.push_back(call);
        ASSERT_GE(texts.size(), c.labels.size());
        // Pins the drawing order as well: the date comes first, and in two columns each second is
        // written left, then right, before the next second.
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.labels[i].first) << c.singleColumn << " " << i;
            EXPECT_EQ(texts[i].a, c.labels[i].second) << c.singleColumn << " " << i;
            EXPECT_TRUE(texts[i].font.bold);
        }
        EXPECT_EQ(texts.back().text, c.origin > 0 ? "12:00:09" : "00:00:09");
    }
    QLocale::setDefault(QLocale::system());
}

// A time stamp centred on its second is written only where it lies whole inside its column: at the
// frame's edges half of it would be cut, and at the middle it would run into the other column.
TEST(EcgViewTest, TimeStampsLieWholeInsideTheirColumn)
{
    struct Case {
        double start, duration;
        bool singleColumn;
        QString first, last;  // in each column
        int perColumn;
    };
    // tw = 48; x = trunc(W / k × (s − o) / duration) − 24 must lie in [0, W / k − 48].
    const Case cases[] = {
        {0, 10, true, "00:00:01", "00:00:09", 9},    // 00:00:00 and 00:00:10 stand half outside
        {0.8, 10, true, "00:00:02", "00:00:10", 9},  // 00:00:01 at x = −10
        {0.5, 10, true, "00:00:01", "00:00:10", 10},
        {0, 10, false, "00:00:01", "00:00:09", 9},  // 00:00:10 at 331 would reach 24 into the right column
        {0, 20, true, "00:00:05", "00:00:15", 3},
    };
    auto recording = flatRecording(2, 22);
    for (const Case& c : cases) {
        // Names the case in any failure inside the loop, including those of the unlabelled checks
        // on the counts.
        SCOPED_TRACE(std::to_string(c.start) + " s, " + std::to_string(c.duration) + " s, " +
                     (c.singleColumn ? "one column" : "two columns"));
        auto view = ecgStrip(*recording, c.start, c.duration, c.singleColumn);
        view->setShowTimeStamps(true);
        auto canvas = drawStrip(*view);
        const int columns = c.singleColumn ? 1 : 2;
        const int columnWidth = 710 / columns;
        std::vector<std::vector<QString>> seen(columns);
        for (const CanvasCall& call : canvas->texts()) {
            if (call.font.color != QColor(0x80, 0x80, 0x80)) continue;
            const QRect cell(call.a, canvas->textExtent(call.text));
            // The column is taken from the stamp's left edge: 376 gives 366 / 355 = 1, the right
            // one. The clamp assigns a stamp outside the frame to the nearest column, where the
            // containment check then reports it instead of an index running out of range.
            const int column = std::clamp((cell.left() - 10) / columnWidth, 0, columns - 1);
            const QRect frame(10 + column * columnWidth, 20, columnWidth, 400);
            EXPECT_TRUE(frame.contains(cell)) << call.text.toStdString() << " at " << cell.left();
            seen[column].push_back(call.text);
        }
        for (const std::vector<QString>& labels : seen) {
            // Each column is counted by itself, so a stamp missing on one side cannot be made up
            // by an extra one on the other.
            ASSERT_EQ(static_cast<int>(labels.size()), c.perColumn);
            EXPECT_EQ(labels.front(), c.first);
            EXPECT_EQ(labels.back(), c.last);
        }
    }
}

// The saturation note at the foot of the strip stands above the row of time stamps.
TEST(EcgViewTest, TheSaturationNoteCoversNoTimeStamp)
{
    // The clipped samples 1500 to 1599 lie inside the strip of 0 to 5 s.
    auto recording = clippedRecording(12, 1500, 1600);
    auto view = ecgStrip(*recording, 0, 5, true);
    view->setShowTimeStamps(true);
    view->saturationNote = "Presencia de señal saturada";
    ASSERT_TRUE(view->data().hasSaturation);
    auto canvas = drawStrip(*view);
    // The pointer refers to a call stored in the canvas, so the canvas has to outlive it; the
    // check for null comes before it is read.
    const CanvasCall* note = canvas->findText(view->saturationNote);
    ASSERT_NE(note, nullptr);
    const QRect noteCell(note->a, canvas->textExtent(note->text));
    EXPECT_TRUE(QRect(10, 20, 710, 400).contains(noteCell));
    // Counted so that the loop cannot pass just because no stamp was drawn.
    int stamps = 0;
    for (const CanvasCall& call : canvas->texts()) {
        if (call.font.color != QColor(0x80, 0x80, 0x80)) continue;
        ++stamps;
        EXPECT_FALSE(QRect(call.a, canvas->textExtent(call.text)).intersects(noteCell)) << call.text.toStdString();
    }
    EXPECT_EQ(stamps, 4);  // 00:00:01 to 00:00:04, 142 px apart: 00:00:04 lies under the note
}

TEST(EcgViewTest, TheLabelStepGrowsWithTheSecondsAStripHolds)
{
    struct Case {
        double duration;
        int step;
    };
    // f = 58 × duration / 710: 1 up to 1, 5 up to 5, 10 up to 10, 30 up to 30.
    const Case cases[] = {{10, 1}, {20, 5}, {100, 10}, {300, 30}};
    // One second longer than the longest strip, so that even 300 s are filled with samples.
    auto recording = flatRecording(1, 301);
    for (const Case& c : cases) {
        auto view = ecgStrip(*recording, 0, c.duration, true);
        view->setShowTimeStamps(true);
        auto canvas = drawStrip(*view);
        const std::vector<CanvasCall> texts = canvas->texts();
        ASSERT_GE(texts.size(), 3u);
        // Reads the fixed hh:mm:ss layout by position, so 00:01:30 becomes 90 and steps across a
        // minute still subtract correctly.
        const auto seconds = [](const QString& text) {
            return text.mid(0, 2).toInt() * 3600 + text.mid(3, 2).toInt() * 60 + text.mid(6, 2).toInt();
        };
        // Relies on the stamps being the first texts drawn. No time origin is set, so there is no
        // date in front of them.
        EXPECT_EQ(seconds(texts[1].text) - seconds(texts[0].text), c.step) << c.duration;
    }
}

TEST(EcgViewTest, LeadNamesSitAtTheTopOfTheirRowsAndOddCountsStayInsideTheFrame)
{
    struct Case {
        int leads;
        bool singleColumn;
        std::vector<QPoint> names;
    };
    // Two columns: N = trunc(2 × 14.2) = 28, names at (X + xi + 4, Y + 2 + row × rowH), rows rounded up.
    const Case cases[] = {
        {4, false, {{14, 22}, {14, 222}, {369, 22}, {369, 222}}},
        {3, false, {{14, 22}, {14, 222}, {369, 22}}},  // two rows: the third lead in the right column
        {1, false, {{14, 22}}},                        // one lead: one row
        {2, true, {{12, 21}, {12, 221}}},              // N = 14: + 2, + 1
    };
    // Leads fill the left column from top to bottom and go on in the right one. With three leads
    // there are two rows of 200 px, so lead 2 stands at 10 + 355 + 4 in the first row.
    for (const Case& c : cases) {
        auto recording = flatRecording(c.leads, 11);
        auto view = ecgStrip(*recording, 0, 10, c.singleColumn);
        auto canvas = drawStrip(*view);
        for (int i = 0; i < c.leads; ++i) {
            const CanvasCall* name = canvas->findText(QString::fromStdString(StripSignal::leadName(i)));
            ASSERT_NE(name, nullptr) << c.leads << " " << i;
            EXPECT_EQ(name->a, c.names[i]) << c.leads << " " << i;
            EXPECT_TRUE(name->font.bold);
        }
    }
    // All 13 leads in two columns: seven rows, CM5 (the last) in the right column's sixth.
    auto recording = flatRecording(13, 11);
    auto view = ecgStrip(*recording, 0, 10, false);
    auto canvas = drawStrip(*view);
    const CanvasCall* cm5 = canvas->findText("CM5");
    ASSERT_NE(cm5, nullptr);
    // Lead 12 minus the seven of the left column is row 5. The row height is the integer quotient
    // 57, so y is 20 + 2 + 285 = 307.
    EXPECT_EQ(cm5->a, QPoint(10 + 355 + 4, 20 + 2 + 5 * (400 / 7)));
}

TEST(EcgViewTest, TheHeartRateIsTheMeanOfTheBeatsInTheStrip)
{
    struct Case {
        std::vector<double> beats;  // times; RR 0.75 s each
        double start;
        QString rate;
    };
    // 60 / 0.75 = 80. The rate comes from the RR stored with each beat, not from the distance
    // between beats: in the last case 3.0 and 6.0 are 3 s apart, which would give 20. There 0.2
    // and 12.5 lie outside the strip of 1 s to 11 s, and in the second case both beats come after
    // its end.
    const Case cases[] = {
        {{1.0, 1.75, 2.5}, 0, "80 bpm"}, {{11.0, 11.75}, 0, ""}, {{0.2, 3.0, 6.0, 12.5}, 1, "80 bpm"}};
    for (const Case& c : cases) {
        auto recording = flatRecording(1, 14);
        for (double t : c.beats)
            recording->addBeat(t, 0.75);
        auto view = ecgStrip(*recording, c.start, 10, true);
        auto canvas = drawStrip(*view);
        // Kept in a local because rate points into it until the end of the loop body.
        const std::vector<CanvasCall> texts = canvas->texts();
        const CanvasCall* rate = nullptr;
        for (const CanvasCall& call : texts)
            if (call.text.endsWith("bpm")) rate = &call;
        // No beat in the strip means no text at all, not a rate of zero.
        if (c.rate.isEmpty()) {
            EXPECT_EQ(rate, nullptr);
            EXPECT_EQ(view->data().beatCount(), 0);
            continue;
        }
        ASSERT_NE(rate, nullptr);
        EXPECT_EQ(rate->text, c.rate);
        EXPECT_EQ(rate->a, QPoint(10 + 710 - 14 * 3, 20 + 5));
        EXPECT_TRUE(rate->font.bold);
    }
}

TEST(EcgViewTest, AnAmplitudeScaleThatGivesNoNumberSaturatesThePulse)
{
    // Hc = trunc(P / (2 × scale)): 0 for NaN, and far outside the frame (2^24 px) for infinity.
    struct Case {
        double scale;
        int hc;
    };
    // Dividing by 0 gives infinity and by -0.0 negative infinity, so the sign of the pulse turns
    // over too. 1e-300 gives a finite 7.1e300, which no int can hold and which ends at the same
    // limit.
    const Case cases[] = {{std::nan(""), 0}, {0.0, 1 << 24}, {-0.0, -(1 << 24)}, {1e-300, 1 << 24}};
    auto recording = flatRecording(1, 12);
    for (const Case& c : cases) {
        auto view = ecgStrip(*recording, 0, 10, true);
        view->setAmplitudeScale(c.scale);
        auto canvas = drawStrip(*view);
        // The pulse is found by its place in the order, not by being upright: for NaN its two ends
        // coincide at 220 and a search for vertical lines would miss it.
        std::vector<CanvasSegment> lines = canvas->segments();
        ASSERT_GE(lines.size(), 2u);
        // The pulse's rise is the second-to-last line: from the baseline + Hc to the baseline − Hc.
        const CanvasSegment& rise = lines[lines.size() - 2];
        EXPECT_EQ(rise.from.y(), 220 + c.hc) << c.scale;
        EXPECT_EQ(rise.to.y(), 220 - c.hc) << c.scale;
    }
}

// Gives the tests public access to the static function of the base class; no object of it is made.
struct LabelSeconds : TfrxEcgView {
    using StripView::labelSeconds;
};

TEST(EcgViewTest, TheTimeStampsAreTheMultiplesOfTheStepInsideTheStripUpToTheLargestSecondThereIs)
{
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr double nearTop = 9223372036854774784.0;  // 2^63 - 1024, exact in a double
    struct Case {
        double from, last;
        int step;
        std::size_t count;
        std::int64_t first, back;
    };
    // The first case begins with 0 although the strip starts at 0.5, because from counts by its
    // whole second. Values beyond the integer range are held at its ends: 1e300 becomes top, which
    // is a multiple of 1 but not of 5, so one label or none. Near the top the last multiple of 60
    // is top - 7, and going one step further would overflow.
    const Case cases[] = {
        {0.5, 12.2, 5, 3, 0, 10},
        {-7.5, 3, 5, 2, -5, 0},
        {59, 61, 60, 1, 60, 60},
        {nearTop, 1e300, 1, 1024, top - 1023, top},
        {nearTop, 1e300, 60, 17, top - 1023 + 56, top - 7},
        {1e300, 1e300, 1, 1, top, top},
        {1e300, 1e300, 5, 0, 0, 0},
        {-1e300, -1e300, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::int64_t> seconds = LabelSeconds::labelSeconds(c.from, c.last, c.step);
        EXPECT_EQ(seconds.size(), c.count) << c.from << " " << c.step;
        // An empty list has no front or back, and a wrong count has already been reported above.
        if (seconds.size() != c.count || c.count == 0) continue;
        EXPECT_EQ(seconds.front(), c.first) << c.from << " " << c.step;
        EXPECT_EQ(seconds.back(), c.back) << c.from << " " << c.step;
        for (std::size_t i = 1; i < seconds.size(); ++i)
            ASSERT_EQ(seconds[i] - seconds[i - 1], c.step) << c.from << " " << c.step;
    }
}

TEST(EcgViewTest, EmptyOrNonsensicalDataDrawNothingOrStayInsideTheIntRange)
{
    auto recording = flatRecording(2, 12);
    // The lambda returns a copy of the data, which is needed because the view behind it is a
    // temporary that is gone when the call ends. Each case thus starts from good data and changes
    // only its own field.
    const auto base = [&] { return ecgStrip(*recording, 0, 10, false)->data(); };
    struct Case {
        const char* label;
        std::function<void(StripData&)> change;
        bool drawsTraces;
    };
    const double nan = std::nan(""), inf = INFINITY;
    // Without samples, leads or a finite duration above zero there is no horizontal scale and
    // nothing is drawn. A bad start, amplitude scale, range, bit count, origin or beat still
    // leaves the traces on the canvas.
    const Case cases[] = {
        {"no samples", [](StripData& d) { d.sampleCount = 0, d.samples.assign(2, {}), d.saturated.assign(2, {}); },
         false},
        {"no leads", [](StripData& d) { d = StripData(); }, false},
        {"duration 0", [](StripData& d) { d.duration = 0; }, false},
        {"duration NaN", [=](StripData& d) { d.duration = nan; }, false},
        {"duration infinite", [=](StripData& d) { d.duration = inf; }, false},
        {"start NaN", [=](StripData& d) { d.startTime = nan; }, true},
        {"start 1e300", [](StripData& d) { d.startTime = 1e300, d.pacemakerPulses = {1e300}; }, true},
        {"start -infinity", [=](StripData& d) { d.startTime = -inf; }, true},
        {"scale 0", [](StripData& d) { d.amplitudeScale = 0; }, true},
        {"scale NaN", [=](StripData& d) { d.amplitudeScale = nan; }, true},
        {"range 1e300", [](StripData& d) { d.maxValue = 1e300; }, true},
        {"bits 99", [](StripData& d) { d.bits = 99; }, true},
        {"origin 1e300", [](StripData& d) { d.timeOrigin = 1e300; }, true},
        {"beats NaN",
         [=](StripData& d) {
             // One beat has no usable time or RR at all, the other an infinite time and a huge RR,
             // so both the selection of beats and the mean rate meet them.
             d.beats = {{nan, nan}, {inf, 1e300}};
         },
         true},
    };
    for (const Case& c : cases) {
        StripData data = base();
        c.change(data);
        TfrxEcgView view(nullptr);
        EcgStripFlags flags;
        // Switched on so that the pulse of the 1e300 case, which lies exactly at the strip's
        // start, goes through the drawing of the marks.
        flags.showPacemakerMarks = true;
        // The data go in as text and are parsed at the drawing, so NaN, infinity and 1e300 have to
        // survive being written and read as well.
        view.Persistidor = striptext::writeEcg(data, flags);
        auto canvas = drawStrip(view);
        EXPECT_EQ(!canvas->segments().empty(), c.drawsTraces) << c.label;
        if (!c.drawsTraces) {
            EXPECT_EQ(canvas->calls.size(), 3u) << c.label;  // the clip only
        }
    }
}

}  // namespace

}  // namespace ecg_view_test
