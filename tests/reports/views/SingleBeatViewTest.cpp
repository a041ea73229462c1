// The averaged-beat object: the beat's points, the grid of its paper, the
// empty beat, and its drawing-data text.

#include <gtest/gtest.h>

#include <cmath>

#include "reports/support/RecordingCanvas.h"
#include "reports/views/SingleBeatView.h"

namespace single_beat_view_test {

namespace {

// 320 pixels at one pixel per report unit.
const ViewFrame kFrame{QRect(10, 20, 320, 200), 1, 1, true};

std::unique_ptr<TfrxSingleBeatView> beatView()
{
    auto view = std::make_unique<TfrxSingleBeatView>(nullptr);
    view->name = "BeatAverageGraphic";
    view->bounds = QRectF(0, 0, 320, 200);
    return view;
}

RecordingCanvas drawn(TfrxSingleBeatView& view)
{
    RecordingCanvas canvas;
    view.draw(canvas, kFrame);
    return canvas;
}

// The pen's path of the beat: the solid segments.
std::vector<CanvasSegment> beatSegments(const RecordingCanvas& canvas)
{
    std::vector<CanvasSegment> beat;
    for (const CanvasSegment& s : canvas.segments())
        if (s.pen.style == PenStyle::Solid) beat.push_back(s);
    return beat;
}

TEST(SingleBeatViewTest, TwoHundredSamplesAt250HzLieEvery1Point6PixelsOnSquaresOf80)
{
    std::vector<double> samples(200);
    for (int i = 0; i < 200; ++i)
        samples[i] = (i % 7) * 100.0 - 300;
    auto view = beatView();
    // f = A × (max − min) / scale = 160 × 2 / 1 = 320; a sample s lies (trunc(320 s) >> 8) above the centre.
    view->setBeat(samples.data(), 200, 250, 8, -1, 1, 1);
    const RecordingCanvas canvas = drawn(*view);

    const std::vector<CanvasSegment> beat = beatSegments(canvas);
    ASSERT_EQ(beat.size(), 199u);
    for (int i = 1; i < 200; ++i) {
        const QPoint expected(10 + static_cast<int>(std::trunc(1.6 * i + 1e-9)),
                              20 + 100 - (static_cast<int>(320 * samples[i]) >> 8));
        EXPECT_EQ(beat[i - 1].to, expected) << i;
    }
    EXPECT_EQ(beat[0].from, QPoint(10, 120 - (static_cast<int>(320 * samples[0]) >> 8)));

    // S = 0.2 × 320 / 0.8 = 80: dotted lines every 80 pixels, dots every 16.
    std::vector<int> verticals;
    for (const CanvasSegment& s : canvas.segments())
        if (s.pen.style == PenStyle::Dot && s.from.x() == s.to.x()) verticals.push_back(s.from.x());
    EXPECT_EQ(verticals, std::vector<int>({10, 90, 170, 250}));
    const auto dots = canvas.callsOf(CanvasCall::FillRect);
    ASSERT_GT(dots.size(), 1u);
    EXPECT_EQ(dots[0].brush.color, QColor(Qt::white));
    EXPECT_EQ(dots[0].a, QPoint(10, 20));
    EXPECT_EQ(dots[1].a, QPoint(10, 20));
    EXPECT_EQ(dots[2].a, QPoint(10, 36));
    EXPECT_EQ(dots.size(), 1u + 20 * 13);  // 320 / 16 columns by ceil(200 / 16) rows
}

TEST(SingleBeatViewTest, ASampleOfZeroLiesOnTheCentreLineWhateverRangeAndScale)
{
    const double samples[] = {0, 0, 0};
    for (const auto& [bits, low, high, scale] :
         {std::tuple{12, -5.0, 5.0, 1.0}, {0, 0.0, 1.0, 0.5}, {16, -20.0, 20.0, 3.0}}) {
        auto view = beatView();
        view->setBeat(samples, 3, 250, bits, low, high, scale);
        for (const CanvasSegment& s : beatSegments(drawn(*view)))
            EXPECT_EQ(s.to.y(), 120) << bits;
    }
}

// A beat without a rate (a damaged study) has no duration to lay out: it must not draw a
// line across the frame as if the whole beat were one point in time.
TEST(SingleBeatViewTest, AnEmptyBeatOrOneWithoutRateDrawsTheWhiteFrameOnly)
{
    const double samples[] = {10, 20, 30};
    for (const auto& [data, count, rate] :
         {std::tuple{static_cast<const double*>(nullptr), 0, 0}, {samples, 3, 0}, {samples, 0, 250}}) {
        auto view = beatView();
        view->setBeat(data, count, rate, 12, -5, 5, 1);
        const RecordingCanvas canvas = drawn(*view);
        const auto fills = canvas.callsOf(CanvasCall::FillRect);
        ASSERT_EQ(fills.size(), 1u) << count << " " << rate;
        EXPECT_EQ(fills[0].a, QPoint(10, 20));
        EXPECT_EQ(fills[0].b, QPoint(330, 220));
        EXPECT_TRUE(canvas.segments().empty()) << count << " " << rate;
    }
}

TEST(SingleBeatViewTest, TheDrawingDataTextCarriesTheBeatWhole)
{
    const double samples[] = {-12.5, 0, 300.25, 7};
    auto original = beatView();
    original->setBeat(samples, 4, 500, 12, -5.5, 5.5, 2);
    original->Diff();

    TfrxSingleBeatView fresh(nullptr);
    fresh.bounds = original->bounds;
    fresh.Persistidor = original->Persistidor;
    RecordingCanvas fromText;
    fresh.draw(fromText, kFrame);
    EXPECT_EQ(fresh.samples(), std::vector<double>(std::begin(samples), std::end(samples)));
    EXPECT_EQ(fresh.sampleRate(), 500);
    EXPECT_EQ(fresh.bits(), 12);
    EXPECT_EQ(fresh.minValue(), -5.5);
    EXPECT_EQ(fresh.maxValue(), 5.5);
    EXPECT_EQ(fresh.amplitudeScale(), 2);

    const auto copy = original->clone();
    EXPECT_EQ(static_cast<TfrxSingleBeatView&>(*copy).samples(), fresh.samples());

    // A damaged text gives the empty beat.
    TfrxSingleBeatView damaged(nullptr);
    damaged.bounds = original->bounds;
    damaged.Persistidor = "4 1 2 ";
    EXPECT_TRUE(drawn(damaged).segments().empty());
    EXPECT_TRUE(damaged.samples().empty());
}

}  // namespace

}  // namespace single_beat_view_test
