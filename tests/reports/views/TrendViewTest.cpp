// The trend objects: the layout of their axes, the round steps of both
// scales, the series as lines, bars and pairs, ranges that leave only the
// frame, and their drawing-data texts. The recording canvas's glyphs are
// 6 x 10 pixels: th = 10, tw = width("000.0") = 30, so the plot starts
// 45 pixels right of the frame and ends 15 above its bottom.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "reports/support/RecordingCanvas.h"
#include "reports/views/MinMaxTrendView.h"
#include "reports/views/TrendView.h"
#include "signal/results/Trend.h"

namespace trend_view_test {

namespace {

constexpr int kX = 10, kY = 20;
constexpr double kHour = 1.0 / 24;
const QColor kRed(Qt::red);
constexpr int kRedColor = 0x0000FF;  // TColor

// A frame whose plot is plotWidth × plotHeight.
RecordingCanvas drawn(TfrxTrendView& view, int plotWidth, int plotHeight)
{
    view.bounds = QRectF(0, 0, plotWidth + 45, plotHeight + 15);
    RecordingCanvas canvas;
    view.draw(canvas, {QRect(kX, kY, plotWidth + 45, plotHeight + 15), 1, 1, true});
    return canvas;
}

TTrend trendOf(const std::vector<std::pair<double, double>>& points)
{
    TTrend trend(1, "trend");
    for (const auto& [t, v] : points)
        trend.add(t, v);
    return trend;
}

QStringList texts(const RecordingCanvas& canvas)
{
    QStringList found;
    for (const CanvasCall& call : canvas.texts())
        found << call.text;
    return found;
}

// The lines and pixels drawn in the series' colour.
std::vector<CanvasSegment> seriesLines(const RecordingCanvas& canvas)
{
    std::vector<CanvasSegment> found;
    for (const CanvasSegment& s : canvas.segments())
        if (s.pen.color == kRed) found.push_back(s);
    return found;
}

TEST(TrendViewTest, TheValueStepIsComputedFromThePlotWhateverWasStored)
{
    // e = 1.5 × 10 × 200 / 300 = 10 → 2 × 10^1; trunc(15 / 30) = 0 so labels every 20.
    TfrxTrendView view(nullptr);
    view.setYRange(0, 200);
    view.setXRange(0, kHour);
    view.setSteps(1.0 / 1440, 7);
    view.setValueFormat("0");
    const RecordingCanvas canvas = drawn(view, 600, 300);
    EXPECT_EQ(view.yStep(), 20);
    QStringList values;
    for (int v = 0; v <= 200; v += 20)
        values << QString::number(v);
    EXPECT_EQ(texts(canvas).mid(0, 11), values);
    // Label v at y(v) − th / 2 = bottom + trunc(−1.5 v + 0.5) − 5, at X + tw / 4; the top one, which
    // would stand half above the object, at its top.
    const int bottom = kY + 300;
    EXPECT_EQ(canvas.texts()[1].a, QPoint(kX + 7, bottom - 29 - 5));
    EXPECT_EQ(canvas.texts()[9].a, QPoint(kX + 7, bottom - 269 - 5));
    EXPECT_EQ(canvas.texts()[10].a, QPoint(kX + 7, kY));
}

TEST(TrendViewTest, AnHourOn600PixelsIsLabelledEveryTenMinutes)
{
    // w = width("00:00:00") = 48; f = 48 × 1.3 × 3600 / 600 = 374.4 s → 600 s; trunc(62.4 / 100) = 0.
    TfrxTrendView view(nullptr);
    view.setYRange(0, 10);
    view.setXRange(0, kHour);
    const RecordingCanvas canvas = drawn(view, 600, 300);
    EXPECT_DOUBLE_EQ(view.xStep(), 600.0 / 86400);
    const QStringList all = texts(canvas);
    const QStringList times = all.mid(all.indexOf("00:00:00"));
    EXPECT_EQ(times, QStringList({"00:00:00", "00:10:00", "00:20:00", "00:30:00", "00:40:00", "00:50:00"}));
    EXPECT_EQ(canvas.findText("00:10:00")->a, QPoint(kX + 45 + 100 - 24, kY + 315 - 10));
    // Dotted grid from the plot's top to 10 below its bottom; solid axes of width 2.
    bool grid = false;
    for (const CanvasSegment& s : canvas.segments())
        grid = grid ||
               (s.pen.style == PenStyle::Dot && s.from == QPoint(kX + 145, kY) && s.to == QPoint(kX + 145, kY + 310));
    EXPECT_TRUE(grid);
    int axes = 0;
    for (const CanvasSegment& s : canvas.segments())
        axes += s.pen.width == 2 && s.pen.color == QColor(Qt::black);
    EXPECT_EQ(axes, 2);
}

// A time label centred on its grid line is written only where it lies whole inside the object: the
// last one before the right edge would otherwise print cut ("00:15:0"). Its grid line stays.
TEST(TrendViewTest, TimeLabelsThatTheRightEdgeWouldCutAreLeftOut)
{
    struct Case {
        double seconds;  // the range, on a 600-pixel plot
        QStringList labels;
        int lastLine;  // the last grid line's x from the plot's left
    };
    const Case cases[] = {
        // Every 300 s; 00:15:00 at 593 would end 17 pixels past the edge.
        {910, {"00:00:00", "00:05:00", "00:10:00"}, 593},
        {1000, {"00:00:00", "00:05:00", "00:10:00", "00:15:00"}, 540},
        // Every 30 s; 00:02:00 at 576 ends on the edge, at 581 it would not.
        {125, {"00:00:00", "00:00:30", "00:01:00", "00:01:30", "00:02:00"}, 576},
        {124, {"00:00:00", "00:00:30", "00:01:00", "00:01:30"}, 581},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s");
        TfrxTrendView view(nullptr);
        view.setYRange(0, 10);
        view.setXRange(0, c.seconds / 86400);
        const RecordingCanvas canvas = drawn(view, 600, 300);
        QStringList times;
        for (const CanvasCall& call : canvas.texts()) {
            if (!call.text.contains(':')) continue;
            times << call.text;
            EXPECT_TRUE(QRect(kX, kY, 645, 315).contains(QRect(call.a, canvas.textExtent(call.text))))
                << call.text.toStdString() << " at " << call.a.x();
        }
        EXPECT_EQ(times, c.labels);
        int lastLine = 0;
        for (const CanvasSegment& s : canvas.segments())
            if (s.pen.style == PenStyle::Dot && s.from.x() == s.to.x()) lastLine = std::max(lastLine, s.from.x());
        EXPECT_EQ(lastLine, kX + 45 + c.lastLine);
    }
}

TEST(TrendViewTest, TheSeriesJoinsPointsAndDrawsOneVerticalPerPixelColumnForClosePoints)
{
    TfrxTrendView view(nullptr);
    view.color = kRedColor;
    view.setYRange(0, 300);
    view.setXRange(0, 600.0 / 86400);  // one pixel a second on 600 pixels
    // Two points far apart, then ten points within a second (one column), then one more far.
    std::vector<std::pair<double, double>> points = {{0, 100}, {100, 200}};
    for (int k = 1; k < 10; ++k)
        points.push_back({100 + 0.1 * k, 200 + 10.0 * k});
    points.push_back({300, 50});
    view.setTrend(0, trendOf(points));
    const RecordingCanvas canvas = drawn(view, 600, 300);
    const auto lines = seriesLines(canvas);
    ASSERT_EQ(lines.size(), 3u);
    const int left = kX + 45, bottom = kY + 300;
    // y(v) = trunc(−v + 0.5) + bottom: one pixel below the value's height, as the rounding truncates.
    EXPECT_EQ(lines[0].from, QPoint(left, bottom - 99));
    EXPECT_EQ(lines[0].to, QPoint(left + 100, bottom - 199));
    EXPECT_EQ(lines[0].pen.width, 2);
    // The run of 100 .. 100.9 s in column 100, from its least value (200) to its greatest (290).
    EXPECT_EQ(lines[1].from, QPoint(left + 100, bottom - 199));
    EXPECT_EQ(lines[1].to, QPoint(left + 100, bottom - 289));
    // The next segment starts from the run's last point.
    EXPECT_EQ(lines[2].from, QPoint(left + 101, bottom - 289));
    EXPECT_EQ(lines[2].to, QPoint(left + 300, bottom - 49));
    // Clipped to the plot for the series only.
    const auto clips = canvas.callsOf(CanvasCall::IntersectClip);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1].a, QPoint(left, kY));
    EXPECT_EQ(clips[1].b, QPoint(left + 601, bottom + 1));
}

TEST(TrendViewTest, OnePointOrAnEmptyRangeDrawsNoSeries)
{
    TfrxTrendView one(nullptr);
    one.color = kRedColor;
    one.setYRange(0, 10);
    one.setXRange(0, kHour);
    one.setTrend(0, trendOf({{60, 5}}));
    const RecordingCanvas scales = drawn(one, 600, 300);
    EXPECT_TRUE(seriesLines(scales).empty());
    EXPECT_FALSE(texts(scales).isEmpty());

    // Equal ends, a reversed range, or an infinite one: the white frame alone, and the drawing ends.
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [y0, y1] : {std::pair{5.0, 5.0}, {10.0, 0.0}, {0.0, inf}, {-inf, 0.0}}) {
        TfrxTrendView view(nullptr);
        view.setYRange(y0, y1);
        view.setXRange(0, kHour);
        view.setTrend(0, trendOf({{0, 1}, {60, 2}}));
        const RecordingCanvas canvas = drawn(view, 600, 300);
        EXPECT_TRUE(canvas.segments().empty()) << y0 << " " << y1;
        EXPECT_TRUE(canvas.texts().empty()) << y0 << " " << y1;
        EXPECT_EQ(canvas.callsOf(CanvasCall::FillRect).size(), 1u);
    }
}

TEST(TrendViewTest, BarsRiseFromZero)
{
    TfrxTrendView view(nullptr);
    view.color = kRedColor;
    view.style = 1;
    view.setYRange(-100, 200);
    view.setXRange(0, 600.0 / 86400);
    view.setTrend(0, trendOf({{0, 100}, {100, -50}, {200, 0}}));
    const RecordingCanvas canvas = drawn(view, 600, 300);
    std::vector<CanvasCall> bars;
    for (const CanvasCall& call : canvas.callsOf(CanvasCall::Rectangle))
        if (call.brush.color == kRed) bars.push_back(call);
    ASSERT_EQ(bars.size(), 2u);
    const int left = kX + 45, zero = kY + 300 - 99;
    EXPECT_EQ(bars[0].a, QPoint(left, zero - 100));
    EXPECT_EQ(bars[0].b, QPoint(left + 100, zero));
    EXPECT_EQ(bars[1].a, QPoint(left + 100, zero));
    EXPECT_EQ(bars[1].b, QPoint(left + 200, zero + 50));
}

TEST(MinMaxTrendViewTest, PairsAreALineWithACircleAtEachEnd)
{
    TfrxMinMaxTrendView view(nullptr);
    view.color = kRedColor;
    view.setYRange(0, 300);
    view.setXRange(0, 600.0 / 86400);
    view.setSteps(0, 50);
    view.setValueFormat("0");
    // The upper trend is one reading short: only the common readings are pairs.
    view.setTrends(0, trendOf({{60, 80}, {120, 90}, {180, 85}}), trendOf({{60, 120}, {120, 150}}));
    ASSERT_EQ(view.minValues().size(), 2u);
    ASSERT_EQ(view.maxValues().size(), 2u);
    RecordingCanvas canvas;
    view.bounds = QRectF(0, 0, 645, 315);
    view.draw(canvas, {QRect(kX, kY, 645, 315), 2, 2, true});
    // The stored step is kept: labels every trunc(15 / 50) + 1 = 1 step of 50.
    EXPECT_EQ(view.yStep(), 50);
    EXPECT_EQ(texts(canvas).mid(0, 7), QStringList({"0", "50", "100", "150", "200", "250", "300"}));
    const auto lines = seriesLines(canvas);
    ASSERT_EQ(lines.size(), 2u);
    const int left = kX + 45, bottom = kY + 300;
    EXPECT_EQ(lines[0].from, QPoint(left + 60, bottom - 79));
    EXPECT_EQ(lines[0].to, QPoint(left + 60, bottom - 119));
    // r = trunc(1.8 × 2 + 0.5) = 4.
    const auto circles = canvas.callsOf(CanvasCall::Ellipse);
    ASSERT_EQ(circles.size(), 4u);
    EXPECT_EQ(circles[0].a, QPoint(left + 56, bottom - 83));
    EXPECT_EQ(circles[0].b, QPoint(left + 64, bottom - 75));
    EXPECT_TRUE(circles[0].brush.clear);

    view.style = 1;
    RecordingCanvas scalesOnly;
    view.draw(scalesOnly, {QRect(kX, kY, 645, 315), 2, 2, true});
    EXPECT_TRUE(seriesLines(scalesOnly).empty());
    EXPECT_TRUE(scalesOnly.callsOf(CanvasCall::Ellipse).empty());
}

// A stored step of 0 (from a damaged drawing-data text) would never end the labels.
TEST(MinMaxTrendViewTest, AStoredStepThatIsNotPositiveDrawsNoValueLabels)
{
    for (double step : {0.0, -5.0, std::nan("")}) {
        TfrxMinMaxTrendView view(nullptr);
        view.setYRange(0, 300);
        view.setXRange(0, kHour);
        view.setSteps(0, step);
        const RecordingCanvas canvas = drawn(view, 600, 300);
        EXPECT_EQ(texts(canvas).first(), "00:00:00") << step;
    }
}

TEST(TrendViewTest, TheDrawingDataTextsCarryEveryField)
{
    TfrxTrendView trend(nullptr);
    trend.setTrend(46000.5, trendOf({{0, 1.5}, {30, -2.25}}));
    trend.setXRange(46000.5, 46000.6);
    trend.setYRange(-4, 4);
    trend.setSteps(30.0 / 86400, 0.5);
    trend.setValueFormat("0.00");
    trend.title = "ST V5";
    trend.color = 0x123456;
    trend.style = 1;
    trend.Diff();
    TfrxTrendView read(nullptr);
    read.Persistidor = trend.Persistidor;
    RecordingCanvas canvas;
    read.draw(canvas, {QRect(0, 0, 1, 1), 1, 1, true});
    EXPECT_EQ(read.times(), trend.times());
    EXPECT_EQ(read.values(), trend.values());
    EXPECT_EQ(read.xMin(), 46000.5);
    EXPECT_EQ(read.xMax(), 46000.6);
    EXPECT_EQ(read.yMin(), -4);
    EXPECT_EQ(read.yMax(), 4);
    EXPECT_EQ(read.valueFormat(), "0.00");
    EXPECT_EQ(read.title, "ST V5");
    EXPECT_EQ(read.color, 0x123456);
    EXPECT_EQ(read.style, 1);

    TfrxMinMaxTrendView pairs(nullptr);
    pairs.setTrends(1, trendOf({{0, 80}, {60, 85}}), trendOf({{0, 120}, {60, 140}}));
    pairs.Diff();
    TfrxMinMaxTrendView pairsRead(nullptr);
    pairsRead.Persistidor = pairs.Persistidor;
    pairsRead.draw(canvas, {QRect(0, 0, 1, 1), 1, 1, true});
    EXPECT_EQ(pairsRead.minValues(), std::vector<double>({80, 85}));
    EXPECT_EQ(pairsRead.maxValues(), std::vector<double>({120, 140}));
    const auto copy = pairs.clone();
    EXPECT_EQ(static_cast<TfrxMinMaxTrendView&>(*copy).maxValues(), pairsRead.maxValues());

    TfrxTrendView damaged(nullptr);
    damaged.Persistidor = "2 0 1 ";
    damaged.draw(canvas, {QRect(0, 0, 1, 1), 1, 1, true});
    EXPECT_TRUE(damaged.times().empty());
}

}  // namespace

}  // namespace trend_view_test
