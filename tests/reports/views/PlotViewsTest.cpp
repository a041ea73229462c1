// The three plot objects, filled from their drawing-data texts as a saved
// prepared report fills them: the histogram's graded bars, the x-y plot's
// axis formats and points, the 3-D wire frame, and texts they cannot read.
// The recording canvas's glyphs are 6 x 10 pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "reports/codec/DrawingDataWriter.h"
#include "reports/layer/ReportBuilder.h"
#include "reports/layer/ReportViewRegistry.h"
#include "reports/support/RecordingCanvas.h"
#include "reports/views/HistogramView.h"
#include "reports/views/Plot3DView.h"
#include "reports/views/PlotView.h"
#include "reports/views/ReportViews.h"
#include "support/TraceLines.h"

namespace plot_views_test {

namespace {

constexpr int kX = 10, kY = 20, kW = 300, kH = 200;

RecordingCanvas drawn(TfrxCustomGraphicView& view)
{
    view.bounds = QRectF(0, 0, kW, kH);  // report units as pixels: 79.4 x 52.9 mm
    RecordingCanvas canvas;
    view.draw(canvas, {QRect(kX, kY, kW, kH), 1, 1, true});
    return canvas;
}

template <typename View>
View fromText(const std::function<void(DrawingDataWriter&)>& write)
{
    DrawingDataWriter out;
    write(out);
    View view(nullptr);
    view.name = "Vista";
    view.Persistidor = out.bytes();
    return view;
}

std::vector<CanvasCall::Kind> kinds(const RecordingCanvas& canvas)
{
    std::vector<CanvasCall::Kind> found;
    for (const CanvasCall& call : canvas.calls)
        found.push_back(call.kind);
    return found;
}

const std::vector<CanvasCall::Kind> kWhiteFrameOnly = {CanvasCall::SaveClip, CanvasCall::IntersectClip,
                                                       CanvasCall::FillRect, CanvasCall::RestoreClip};

void histogramText(DrawingDataWriter& out, const std::vector<int>& bins, int colour)
{
    out.integer(static_cast<std::int64_t>(bins.size()));
    for (int bin : bins)
        out.integer(bin);
    for (double value : {0.0, 1.0, 0.1, 0.1})
        out.real(value);
    out.text("0.0");
    out.text("Histograma");
    out.integer(colour);
}

// Points of a plot over -1..1 in both directions, steps 1.
void plotText(DrawingDataWriter& out, const std::vector<std::pair<double, double>>& points, const char* xFormat,
              int style, double xMin = -1, double xMax = 1)
{
    out.integer(static_cast<std::int64_t>(points.size()));
    for (const auto& [x, y] : points) {
        out.real(x);
        out.real(y);
    }
    for (double value : {(xMax - xMin) / 4, 1.0, xMin, xMax, -1.0, 1.0})
        out.real(value);
    out.text(xFormat);
    out.text("0.0");
    out.text("");
    out.integer(0x0000FF);
    out.integer(style);
}

void plot3DText(DrawingDataWriter& out, int rows)
{
    out.integer(3);
    out.integer(rows);
    for (double x : {-1.0, 0.0, 1.0})
        out.real(x);
    for (int i = 0; i < rows; ++i)
        out.real(i);
    for (int i = 0; i < rows; ++i)
        for (double z : {-0.5, 0.5, 0.0})
            out.real(z);
    for (double value : {1.0, 1.0, 1.0, -1.0, 1.0, 0.0, std::max(1.0, rows - 1.0), -1.0, 1.0})
        out.real(value);
    for (const char* format : {"0.0", "0", "0.0", "Familia"})
        out.text(format);
    out.integer(0x00FF00);
    out.integer(0);
}

TEST(PlotViewsTest, ANewHistogramHasNineBinsAndDrawsItsWhiteFrameOnly)
{
    // 1 / 0.1 in extended precision lies just below 10.
    TfrxHistogramView view(nullptr);
    EXPECT_EQ(view.binCount(), 9);
    EXPECT_EQ(kinds(drawn(view)), kWhiteFrameOnly);
}

TEST(PlotViewsTest, HistogramBarsGoFromHalfTheColourToItByTheirCount)
{
    auto view = fromText<TfrxHistogramView>([](DrawingDataWriter& out) { histogramText(out, {1, 2, 4}, 0x0080FF); });
    const RecordingCanvas canvas = drawn(view);
    const std::vector<CanvasCall> bars = canvas.callsOf(CanvasCall::Rectangle);
    ASSERT_EQ(bars.size(), 3u);
    // TColor 0x0080FF is red 0xFF, green 0x80; a quarter of the way from 0x7F, 0x40, 0x00 gives 0x9F, 0x50, 0x00.
    EXPECT_EQ(bars[2].brush.color, QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(bars[0].brush.color, QColor(0x9F, 0x50, 0x00));
    EXPECT_EQ(bars[0].pen.color, bars[0].brush.color);
    // lh = 15: the plot ends 15 above the frame's bottom; sy = 185 / 5; bars of 100 pixels.
    const int bottom = kY + kH - 15;
    EXPECT_EQ(bars[0].a, QPoint(kX, bottom));
    EXPECT_EQ(bars[2].a, QPoint(kX + 200, bottom));
    EXPECT_EQ(bars[2].b, QPoint(kX + 300, bottom - 148));
    EXPECT_EQ(view.data().title, "Histograma");
    // Labels: lw = 27, sx = 300, so every (trunc(0.9) + 1) × 0.1: 0.0 to 0.9, dotted.
    ASSERT_EQ(canvas.texts().size(), 10u);
    EXPECT_EQ(canvas.texts()[3].text, "0.3");
    EXPECT_EQ(canvas.texts()[3].a, QPoint(kX + 90 - 13, kY + kH - 11));
    EXPECT_EQ(canvas.texts()[3].pen.style, PenStyle::Dot);
}

TEST(PlotViewsTest, APlotLabelsItsXAxisAsTimesWithADateTimeFormatElseAsNumbers)
{
    const double hour = 1.0 / 24;
    auto times = fromText<TfrxPlotView>([&](DrawingDataWriter& out) {
        plotText(out, {{8 * hour, 0}, {10 * hour, 0.5}}, "hh:nn:ss", 1, 8 * hour, 12 * hour);
    });
    QStringList labels;
    for (const CanvasCall& call : drawn(times).texts())
        labels << call.text;
    EXPECT_TRUE(labels.contains("08:00:00")) << labels.join(' ').toStdString();
    EXPECT_TRUE(labels.contains("10:00:00")) << labels.join(' ').toStdString();

    auto numbers = fromText<TfrxPlotView>([](DrawingDataWriter& out) { plotText(out, {{-1, 0}, {1, 0.5}}, "0.0", 1); });
    labels.clear();
    for (const CanvasCall& call : drawn(numbers).texts())
        labels << call.text;
    EXPECT_TRUE(labels.contains("-1.0") && labels.contains("0.5")) << labels.join(' ').toStdString();
    EXPECT_FALSE(labels.contains("00:00:00"));
}

TEST(PlotViewsTest, PointsOnOnePixelSetItOnceAndPointsOutsideThePlotNone)
{
    auto view = fromText<TfrxPlotView>([](DrawingDataWriter& out) {
        plotText(out, {{0, 0}, {0.0001, 0.0001}, {0.5, 0.5}, {2, 0}}, "0.0", 0);
    });
    const std::vector<CanvasCall> pixels = drawn(view).callsOf(CanvasCall::Pixel);
    ASSERT_EQ(pixels.size(), 2u);
    // Plot from x 55 to 310 (sx 127.5) and from y 20 to 205 (sy -92.5): (0, 0) lies 128 pixels right of the
    // plot's left and -trunc(-92.5 + 0.5) = 92 up from its bottom.
    std::vector<QPoint> points{pixels[0].a, pixels[1].a};
    std::sort(points.begin(), points.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    EXPECT_EQ(points[0], QPoint(kX + 45 + 128, kY + kH - 15 - 92));
    EXPECT_EQ(pixels[0].color, QColor(Qt::red));

    // Without points: the white frame alone.
    auto empty = fromText<TfrxPlotView>([](DrawingDataWriter& out) { plotText(out, {}, "0.0", 0); });
    EXPECT_EQ(kinds(drawn(empty)), kWhiteFrameOnly);
}

TEST(PlotViewsTest, AWireFrameOfOneDepthRowIsOneCurveWithoutJoiningLines)
{
    const QColor green(0, 0xFF, 0);
    const auto wires = [&](const RecordingCanvas& canvas) {
        std::vector<CanvasSegment> found;
        for (const CanvasSegment& s : canvas.segments())
            if (s.pen.color == green) found.push_back(s);
        return found;
    };
    auto one = fromText<TfrxPlot3DView>([](DrawingDataWriter& out) { plot3DText(out, 1); });
    EXPECT_EQ(wires(drawn(one)).size(), 2u);
    EXPECT_EQ(one.data().title, "Familia");

    // Three rows: three curves of two segments and two rows of three joining lines.
    auto three = fromText<TfrxPlot3DView>([](DrawingDataWriter& out) { plot3DText(out, 3); });
    const std::vector<CanvasSegment> lines = wires(drawn(three));
    EXPECT_EQ(lines.size(), 3u * 2 + 2 * 3);
    // Each later row lies up and to the left of the one before.
    EXPECT_LT(lines[2 + 3].from.x(), lines[0].from.x());
    EXPECT_GT(lines[2 + 3].from.y(), lines[0].from.y());
}

// Each class, made by name, draws from the text of another the same as it; half a text is traced and
// leaves the object as new.
TEST(PlotViewsTest, TheRegistryMakesEachClassAndItsTextRoundTripsOrIsRefused)
{
    registerReportViews();
    ReportBuilder builder;
    ReportBand& band = builder.band(builder.page("Page1"), BandKind::Body, "Body", 100);
    const std::vector<std::pair<QString, std::function<void(DrawingDataWriter&)>>> cases = {
        {"TfrxHistogramView",
         [](DrawingDataWriter& out) {
             histogramText(out, {3, 0, 5, 1}, 0x123456);
         }},
        {"TfrxPlotView",
         [](DrawingDataWriter& out) {
             plotText(out, {{-0.5, 0.2}, {0.5, -0.3}}, "0.0", 2);
         }},
        {"TfrxPlot3DView", [](DrawingDataWriter& out) { plot3DText(out, 2); }}};
    for (const auto& [className, write] : cases) {
        auto& original = static_cast<TfrxCustomGraphicView&>(builder.view(band, className, className, {0, 0, 10, 10}));
        DrawingDataWriter out;
        write(out);
        original.Persistidor = out.bytes();
        const std::vector<CanvasCall> first = drawn(original).calls;
        EXPECT_GT(first.size(), kWhiteFrameOnly.size()) << className.toStdString();
        original.Diff();  // written again from the parsed fields
        auto copy = original.clone();
        auto& fresh = static_cast<TfrxCustomGraphicView&>(*reportViewRegistry().createView(className, band));
        fresh.Persistidor = original.Persistidor;
        EXPECT_EQ(kinds(drawn(fresh)), kinds(drawn(static_cast<TfrxCustomGraphicView&>(*copy))))
            << className.toStdString();

        const TraceLines trace;
        auto& broken = static_cast<TfrxCustomGraphicView&>(*reportViewRegistry().createView(className, band));
        broken.name = "Roto";
        broken.Persistidor = original.Persistidor.substr(0, original.Persistidor.size() / 2);
        EXPECT_EQ(kinds(drawn(broken)), kWhiteFrameOnly) << className.toStdString();
        EXPECT_TRUE(trace.has((className + " 'Roto': datos de dibujo mal formados").toStdString()));
    }
}

}  // namespace

}  // namespace plot_views_test
