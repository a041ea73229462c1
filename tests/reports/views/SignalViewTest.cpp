// The signal strip object on the recording canvas, against the figures its
// drawing formulas give, and what the live window's strip print relies on.

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>

#include "reports/views/SignalView.h"
#include "reports/views/StripFixture.h"

namespace signal_view_test {

namespace {

class SignalViewTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    static std::unique_ptr<TfrxSignalView> strip(StripSignal& recording, double start, double duration,
                                                 std::vector<std::uint8_t> mask = {})
    {
        auto view = std::make_unique<TfrxSignalView>(nullptr);
        view->setDuration(duration);
        view->setStartTime(start);
        view->setTimeOrigin(0);
        view->setSignal(&recording.filtered, &recording.rawSignal, &recording.beats, nullptr, &recording.pulses,
                        mask.empty() ? recording.allLeads() : mask);
        return view;
    }

    static std::vector<CanvasCall> greyTexts(const RecordingCanvas& canvas)
    {
        std::vector<CanvasCall> found;
        for (const CanvasCall& call : canvas.texts())
            if (call.font.color == QColor(0x80, 0x80, 0x80)) found.push_back(call);
        return found;
    }
};

TEST_F(SignalViewTest, EveryMaskedLeadIsDrawnInOneColumnOverTheWholeWidth)
{
    auto recording = flatRecording(4, 11);
    auto view = strip(*recording, 0, 10, {1, 0, 1, 1});
    ASSERT_EQ(view->data().channelCount, 3);
    auto canvas = drawStrip(*view);
    // P = 14.2, A = 28, rowH = 133: baselines at 66, 199 and 332 below the top.
    const int baselines[] = {66, 199, 332};
    const char* names[] = {"I", "III", "aVR"};
    for (int i = 0; i < 3; ++i) {
        std::vector<CanvasSegment> trace;
        for (const CanvasSegment& s : canvas->segments())
            if (s.from.y() == 20 + baselines[i] && s.to.y() == 20 + baselines[i] && s.pen.style == PenStyle::Solid)
                trace.push_back(s);
        // From the left edge while j < n − P / v − 5: 9795 steps of 0.071 px.
        ASSERT_EQ(trace.size(), 9795u) << i;
        EXPECT_EQ(trace.front().from.x(), 10);
        EXPECT_EQ(trace.back().to.x(), 10 + 695);
        const CanvasCall* name = canvas->findText(names[i]);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->a, QPoint(10 + 9, 20 + 9 + i * 133));
    }
    EXPECT_EQ(canvas->findText("II"), nullptr);
    // The pulse reaches trunc(P / scale) = 14 above and below the baseline, P wide.
    std::vector<CanvasSegment> vertical;
    for (const CanvasSegment& s : canvas->segments())
        if (s.from.x() == s.to.x() && s.from.y() != s.to.y() && s.from.y() < 20 + 100 && s.pen.style == PenStyle::Solid)
            vertical.push_back(s);
    ASSERT_EQ(vertical.size(), 2u);
    EXPECT_EQ(vertical[0].from.y(), 20 + 66 + 14);
    EXPECT_EQ(vertical[0].to.y(), 20 + 66 - 14);
    EXPECT_EQ(vertical[1].to.y(), 20 + 66 + 14);
    EXPECT_NEAR(vertical[1].to.x() - vertical[0].to.x(), 0.5 * 14.2, 1);
    // The white background comes first.
    const std::vector<CanvasCall> fills = canvas->callsOf(CanvasCall::FillRect);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0].a, QPoint(10, 20));
    EXPECT_EQ(fills[0].b, QPoint(720, 420));
    EXPECT_EQ(fills[0].brush.color, QColor(Qt::white));
}

TEST_F(SignalViewTest, TimeStampsCountFromTheRecordingStartAtTheStripsOwnScale)
{
    struct Case {
        double start, duration;
        int width;
        std::vector<std::pair<QString, int>> labels;  // text and x from the frame's left
    };
    // A 704-unit strip holds 7.45 s: f = 58 × 7.45 / 704 < 1, a label every second at 704 / 7.45 px.
    const Case cases[] = {
        {65, 7.45, 704, {{"00:01:05", 0}, {"00:01:06", 94}, {"00:01:07", 188}}},
        {0, 10, 710, {{"00:00:00", 0}, {"00:00:01", 71}}},
        {64.5, 20, 710, {{"00:01:05", 17}, {"00:01:10", 195}}},  // f = 1.6: a label every 5 s
    };
    auto recording = flatRecording(2, 90);
    for (const Case& c : cases) {
        auto view = strip(*recording, c.start, c.duration);
        auto canvas = drawStrip(*view, {QRect(10, 20, c.width, 400), 1, 1, true});
        const std::vector<CanvasCall> labels = greyTexts(*canvas);
        ASSERT_GE(labels.size(), c.labels.size());
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(labels[i].text, c.labels[i].first) << c.start;
            EXPECT_EQ(labels[i].a, QPoint(10 + c.labels[i].second, 20 + 400 - 10 - 5)) << c.start;
        }
    }
}

// A time stamp starts at its second and is written only where it lies whole inside its column: at the
// frame's right edge it would be cut, at the middle it would run into the right column.
TEST_F(SignalViewTest, TimeStampsLieWholeInsideTheirColumn)
{
    struct Case {
        double start;
        bool twoColumns;
        QString last;  // in each column
    };
    // W = 710, 10 s: x = trunc(71 × (s − o)) must lie in [0, W / k − 48].
    const Case cases[] = {
        {0, false, "00:00:09"},    // 00:00:10 at 710
        {0.7, false, "00:00:10"},  // 00:00:10 at 660
        {0, true, "00:00:04"},     // 00:00:05 at 355, the right column's first pixel
        {0.2, true, "00:00:04"},   // 00:00:05 at 340 would end 33 pixels into the right column
    };
    auto recording = flatRecording(2, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.twoColumns ? " s, two columns" : " s, one column"));
        auto view = strip(*recording, c.start, 10);
        view->twoColumns = c.twoColumns;
        auto canvas = drawStrip(*view);
        const int columns = c.twoColumns ? 2 : 1;
        const int columnWidth = 710 / columns;
        std::vector<std::vector<QString>> seen(columns);
        for (const CanvasCall& call : greyTexts(*canvas)) {
            const QRect cell(call.a, canvas->textExtent(call.text));
            const int column = std::clamp((cell.left() - 10) / columnWidth, 0, columns - 1);
            EXPECT_TRUE(QRect(10 + column * columnWidth, 20, columnWidth, 400).contains(cell))
                << call.text.toStdString() << " at " << cell.left();
            seen[column].push_back(call.text);
        }
        for (const std::vector<QString>& labels : seen) {
            ASSERT_FALSE(labels.empty());
            EXPECT_EQ(labels.back(), c.last);
        }
    }
}

TEST_F(SignalViewTest, TwoColumnsShowTheFirstHalfOfTheStripSixLeadsEach)
{
    auto recording = flatRecording(12, 11);
    for (double t : {1.0, 3.0, 6.0, 8.0})
        recording->addBeat(t, 0.8);
    auto view = strip(*recording, 0, 10);
    view->twoColumns = true;
    auto canvas = drawStrip(*view);
    // laneH = (400 / 13) × 2 + 2 = 62; A / 3 = 9; the right column starts at W / 2 = 355.
    for (int i = 0; i < 12; ++i) {
        const CanvasCall* name = canvas->findText(QString::fromStdString(StripSignal::leadName(i)));
        ASSERT_NE(name, nullptr) << i;
        EXPECT_EQ(name->a, QPoint(10 + (i < 6 ? 0 : 355) + 9, 20 + (i % 6) * 62 + 9 + 9)) << i;
    }
    // The first half of the beats (fiducial times 1.05 and 3.05 s) over both columns, with their RR.
    const std::vector<CanvasCall> triangles = canvas->callsOf(CanvasCall::Polygon);
    ASSERT_EQ(triangles.size(), 4u);
    EXPECT_EQ(triangles[0].points, (std::vector<QPoint>{{10 + 74 - 3, 22}, {10 + 74, 27}, {10 + 74 + 3, 22}}));
    EXPECT_EQ(triangles[1].points[1], QPoint(10 + 74 + 355, 27));
    EXPECT_EQ(triangles[2].points[1], QPoint(10 + 216, 27));
    std::vector<QPoint> rr;
    for (const CanvasCall& text : canvas->texts())
        if (text.text == "0.80") rr.push_back(text.a);
    EXPECT_EQ(rr, (std::vector<QPoint>{
                      {10 + 74 + 4, 22}, {10 + 74 + 355 - 12, 27}, {10 + 216 + 4, 22}, {10 + 216 + 355 - 12, 27}}));
    // The heart rate counts every kept beat: 4 × 60 / 3.2.
    const CanvasCall* rate = canvas->findText("75 bpm");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->a, QPoint(10 + 710 - 60, 22 + 15));
    // Each column's trace covers the first half of the samples.
    std::vector<CanvasSegment> lead6;
    const int baseline = 20 + 31;  // trunc(laneH / 2) for the first row of the right column
    for (const CanvasSegment& s : canvas->segments())
        if (s.from.y() == baseline && s.to.y() == baseline && s.from.x() >= 10 + 355 && s.pen.style == PenStyle::Solid)
            lead6.push_back(s);
    ASSERT_FALSE(lead6.empty());
    EXPECT_EQ(lead6.front().from.x(), 10 + 355);
    EXPECT_LT(lead6.back().to.x(), 10 + 710);
}

// A beat's RR stands after its triangle, or before it where its column's right edge would cut it; there it is
// left out when it would cover the RR before it.
TEST_F(SignalViewTest, TheRRNextToABeatLiesWholeInsideItsColumnAndCoversNoOtherRR)
{
    struct Case {
        bool twoColumns;
        std::vector<double> beats;  // fiducial points 0.05 s later, 71 px a second; two columns draw the first half
        std::vector<int> rrLefts;   // from the frame's left; the triangle 3 px either side, the RR 24 px wide
    };
    const Case cases[] = {
        {false, {1.0}, {74 + 4}},
        {false, {9.9}, {706 - 4 - 24}},                // after its triangle, the RR would end at 734
        {true, {4.6, 8.0}, {330 - 4 - 24}},            // after it, the RR would reach 3 px into the right column
        {false, {9.0, 9.9}, {642 + 4, 706 - 4 - 24}},  // the RR before ends at 670
        {false, {9.5, 9.9}, {678 + 4}},                // the RR before ends at 706: the last one is left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beats.back()) + (c.twoColumns ? " s, two columns" : " s, one column"));
        auto recording = flatRecording(1, 11);
        for (double t : c.beats)
            recording->addBeat(t, 0.8);
        auto view = strip(*recording, 0, 10);
        view->twoColumns = c.twoColumns;
        auto canvas = drawStrip(*view);
        std::vector<int> lefts;
        for (const CanvasCall& call : canvas->texts()) {
            if (call.text != "0.80" || call.a.y() != 22) continue;
            lefts.push_back(call.a.x() - 10);
            EXPECT_TRUE(
                QRect(10, 20, c.twoColumns ? 355 : 710, 400).contains(QRect(call.a, canvas->textExtent(call.text))));
        }
        EXPECT_EQ(lefts, c.rrLefts);
    }
}

TEST_F(SignalViewTest, ABeatBeforeTheStripGetsNoTriangleButCountsForTheRate)
{
    auto recording = flatRecording(1, 11);
    recording->addBeat(1.5, 1.0);  // its span holds the strip's start; its fiducial point lies before it
    recording->addBeat(2.5, 1.0);
    auto view = strip(*recording, 2, 5);
    ASSERT_EQ(view->data().beatCount(), 2);
    auto canvas = drawStrip(*view);
    EXPECT_EQ(canvas->callsOf(CanvasCall::Polygon).size(), 1u);
    EXPECT_NE(canvas->findText("60 bpm"), nullptr);
}

TEST_F(SignalViewTest, TheColumnsTheLabelAndTheSwitchesSurviveTheText)
{
    auto recording = std::make_unique<StripSignal>(
        2, 11, [](int, int) { return 0; }, 12, [](int, int j) { return j > 3000 && j < 3100 ? -3000 : 0; });
    auto view = strip(*recording, 0, 10);
    view->twoColumns = true;
    view->showPacemakerMarks = true;
    view->saturationLabel = "Presencia de señal saturada";
    view->setTimeOrigin(46086.5);
    view->Diff();

    TfrxSignalView fresh(nullptr);
    fresh.Persistidor = view->Persistidor;
    auto canvas = drawStrip(fresh);
    EXPECT_TRUE(fresh.twoColumns);
    EXPECT_TRUE(fresh.showPacemakerMarks);
    EXPECT_EQ(fresh.saturationLabel, "Presencia de señal saturada");
    EXPECT_EQ(fresh.data().timeOrigin, 46086.5);
    const CanvasCall* label = canvas->findText("Presencia de señal saturada");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->a, QPoint(10 + 710 - 27 * 6 - 10, 20 + 400 - 20 - 10));
    EXPECT_TRUE(label->font.italic);
    // No date on this strip; the clock time of the recording start shows.
    EXPECT_EQ(greyTexts(*canvas).at(0).text, "12:00:00");
}

}  // namespace

}  // namespace signal_view_test
