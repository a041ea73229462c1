// The painter's canvas gathers what a strip draws into few painter calls, and
// writes texts with their cell's top-left corner at the point given.

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>

#include "reports/layer/QPainterCanvas.h"
#include "support/RecordingPaintDevice.h"

namespace q_painter_canvas_test {

namespace {

// A vector paint device whose engine counts the polylines and rectangle batches it is given, and keeps
// the last polyline's points and the area the lines' flat-capped strokes cover, on the device.
class CountingDevice : public QPaintDevice {
public:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform) transform = state.transform();
            if (state.state() & DirtyPen) penWidth = state.pen().widthF();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
        {
            if (mode != PolylineMode) return;
            polylines.push_back(count);
            lastPolyline = transform.map(QPolygonF(QList<QPointF>(points, points + count)));
        }
        void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
        {
            if (mode != PolylineMode) return;
            polylines.push_back(count);
            lastPolyline = transform.map(QPolygonF(QPolygon(QList<QPoint>(points, points + count))));
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                cover(QLineF(lines[i]));
            lineBatches.push_back(count);
        }
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                cover(lines[i]);
            lineBatches.push_back(count);
        }
        void drawRects(const QRect*, int count) override { rectBatches.push_back(count); }
        void drawRects(const QRectF*, int count) override { rectBatches.push_back(count); }
        Type type() const override { return QPaintEngine::User; }

        // An upright or level line's stroke, in halves of a pixel so that it is whole.
        void cover(const QLineF& line)
        {
            const QLineF onDevice = transform.map(line);
            const double half = penWidth / 2;
            const QRectF stroke = onDevice.dx() == 0 ? QRectF(QPointF(onDevice.x1() - half, onDevice.y1()),
                                                              QPointF(onDevice.x2() + half, onDevice.y2()))
                                                     : QRectF(QPointF(onDevice.x1(), onDevice.y1() - half),
                                                              QPointF(onDevice.x2(), onDevice.y2() + half));
            const QRectF halves = stroke.normalized();
            covered += QRectF(halves.topLeft() * 2, halves.size() * 2).toRect();
        }

        QTransform transform;
        double penWidth = 1;
        std::vector<int> polylines;
        QPolygonF lastPolyline;
        std::vector<int> lineBatches;
        std::vector<int> rectBatches;
        QRegion covered;
    };

    QPaintEngine* paintEngine() const override { return &engine; }
    mutable Engine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
            case PdmWidth:
            case PdmHeight:
                return 1000;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 600;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return 1 * QPaintDevice::devicePixelRatioFScale();
            default:
                return QPaintDevice::metric(metric);
        }
    }
};

TEST(QPainterCanvasTest, LinesOfOnePenAndDotsOfOneBrushGoToThePainterTogether)
{
    CountingDevice device;
    {
        QPainter painter(&device);
        QPainterCanvas canvas(painter);
        canvas.setBrush({Qt::black, false});
        for (int i = 0; i < 100; ++i)
            canvas.fillRect(QRect(i * 5, 0, 3, 3));
        canvas.setPen({Qt::black, 2, PenStyle::Solid});
        // A zigzag: no point carries a segment straight on, so every one is kept.
        canvas.moveTo({0, 100});
        for (int x = 1; x <= 1000; ++x)
            canvas.lineTo({x, 100 + x % 2});
        canvas.setPen({Qt::black, 2, PenStyle::Solid});  // the same pen: the line goes on
        for (int x = 1001; x <= 1500; ++x)
            canvas.lineTo({x, 100 + x % 2});
        canvas.setPen({QColor(0xC0, 0xC0, 0xC0), 2, PenStyle::Solid});
        for (int x = 1501; x <= 1600; ++x)
            canvas.lineTo({x, 100 + x % 2});
    }
    EXPECT_EQ(device.engine.rectBatches, std::vector<int>{100});
    EXPECT_EQ(device.engine.polylines, (std::vector<int>{1501, 101}));
}

// A min/max envelope is one vertical line or one pixel per column: thousands of lone segments.
TEST(QPainterCanvasTest, LoneSegmentsOfOnePenAndPixelsOfOneColourAreDrawnTogether)
{
    CountingDevice device;
    {
        QPainter painter(&device);
        QPainterCanvas canvas(painter);
        canvas.setPen({Qt::black, 1, PenStyle::Solid});
        for (int x = 0; x < 300; ++x) {
            canvas.moveTo({x, 90 + x % 2});
            canvas.lineTo({x, 110});
        }
        for (int x = 300; x < 400; ++x)
            canvas.setPixel({x, 100}, Qt::black);
        canvas.moveTo({400, 90});
        canvas.lineTo({400, 110});
        canvas.lineTo({401, 100});  // a polyline of three points stays one
    }
    EXPECT_EQ(device.engine.lineBatches, std::vector<int>{300});
    EXPECT_EQ(device.engine.rectBatches, std::vector<int>{1}) << "a row of pixels is one rectangle";
    EXPECT_EQ(device.engine.polylines, std::vector<int>{3});
}

QImage painted(const std::function<void(QPainter&)>& paint);

// An envelope's columns change between a segment and a pixel all along a row: of one colour they stay a
// batch of lines and a batch of pixels, whatever their order, and cover what they would one by one. A
// pixel of another colour keeps its place between them.
TEST(QPainterCanvasTest, AnEnvelopesPixelsAndSegmentsOfOneColourStayOneBatchEach)
{
    const QColor grey(0x80, 0x80, 0x80);
    const auto envelope = [&](QPainter& painter) {
        QPainterCanvas canvas(painter);
        canvas.setPen({Qt::black, 1, PenStyle::Solid});
        for (int x = 0; x < 300; ++x) {
            if (x % 3 == 0) {
                canvas.moveTo({x, 90});
                canvas.lineTo({x, 110});
            } else {
                canvas.setPixel({x, 100 + x % 3}, Qt::black);
            }
        }
        canvas.setPixel({300, 100}, grey);
        canvas.moveTo({300, 95});
        canvas.lineTo({300, 99});
    };
    CountingDevice device;
    {
        QPainter painter(&device);
        envelope(painter);
    }
    EXPECT_EQ(device.engine.lineBatches, (std::vector<int>{100, 1}));
    EXPECT_EQ(device.engine.rectBatches, (std::vector<int>{200, 1}));
    const QImage expected = painted([&](QPainter& painter) {
        painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
        for (int x = 0; x < 300; ++x) {
            if (x % 3 == 0)
                painter.drawLine(x, 90, x, 110);
            else
                painter.fillRect(QRect(x, 100 + x % 3, 1, 1), Qt::black);
        }
        painter.fillRect(QRect(300, 100, 1, 1), grey);
        painter.drawLine(300, 95, 300, 99);
    });
    EXPECT_EQ(painted(envelope), expected);
}

QImage painted(const std::function<void(QPainter&)>& paint)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter);
    return image;
}

// A min/max envelope is one vertical line or one pixel per column, thousands of them, its flat
// stretches runs of pixels along a row. Lines and pixels of the pen's colour make the same picture
// in whichever order they are drawn: each kind goes in one batch, a run of pixels as one rectangle
// (and, on a vector device, a run of equal lines as one line across them).
// A pixel of another colour keeps its place between the lines drawn before and after it.
TEST(QPainterCanvasTest, AnEnvelopesColumnsGoToThePainterInABatchOfLinesAndOneOfPixelRuns)
{
    struct Column {
        int x, top, bottom;
        QColor color;  // of a pixel; lines are black
    };
    struct Case {
        const char* name;
        std::vector<Column> columns;
        std::vector<int> lineBatches, rectBatches;
    };
    const QColor red(Qt::red);
    std::vector<Column> alternating, flat, overdrawn;
    for (int x = 0; x < 300; ++x)
        alternating.push_back(x % 2 ? Column{x, 90 + x % 7, 110, Qt::black} : Column{x, 100, 100, Qt::black});
    for (int x = 0; x < 300; ++x)
        flat.push_back(x < 100 || x >= 200 ? Column{x, 100, 100, Qt::black} : Column{x, 95, 105, Qt::black});
    // A red pixel over a line drawn before it (a line two pixels wide covers the column to its left);
    // the lines after it leave it alone.
    overdrawn = {{3, 95, 105, Qt::black}, {2, 100, 100, red}, {6, 95, 105, Qt::black}, {8, 95, 105, Qt::black}};
    const std::vector<Case> cases = {
        {"columns alternating", alternating, {150}, {150}},
        {"a flat stretch either side", flat, {1}, {2}},
        {"a pixel of another colour", overdrawn, {1, 2}, {1}},
    };
    for (const Case& c : cases) {
        const auto throughCanvas = [&](QPainter& painter) {
            QPainterCanvas canvas(painter);
            canvas.setPen({Qt::black, 2, PenStyle::Solid});
            for (const Column& column : c.columns) {
                if (column.top == column.bottom) {
                    canvas.setPixel({10 + column.x, column.top}, column.color);
                } else {
                    canvas.moveTo({10 + column.x, column.top});
                    canvas.lineTo({10 + column.x, column.bottom});
                }
            }
        };
        const QImage expected = painted([&](QPainter& painter) {
            QPen pen(Qt::black, 2);
            pen.setCapStyle(Qt::FlatCap);
            for (const Column& column : c.columns) {
                if (column.top == column.bottom) {
                    painter.fillRect(QRect(10 + column.x, column.top, 1, 1), column.color);
                } else {
                    painter.setPen(pen);
                    painter.drawLine(10 + column.x, column.top, 10 + column.x, column.bottom);
                }
            }
        });
        EXPECT_EQ(painted(throughCanvas), expected) << c.name;
        CountingDevice device;
        {
            QPainter painter(&device);
            throughCanvas(painter);
        }
        EXPECT_EQ(device.engine.lineBatches, c.lineBatches) << c.name;
        EXPECT_EQ(device.engine.rectBatches, c.rectBatches) << c.name;
    }
}

// On a vector device a run of upright segments with the same ends side by side is one line across
// them, as thick as they are long, covering the same area whatever the pen's width; the other segments
// stay as they are, in bands of rows drawn from an origin near them.
TEST(QPainterCanvasTest, OnAVectorDeviceARunOfEqualColumnsIsOneLineAcrossTheSameArea)
{
    struct Column {
        int x, top, bottom;
    };
    std::vector<Column> columns;
    for (int x = 10; x < 15; ++x)
        columns.push_back({x, 95, 105});
    columns.push_back({15, 90, 110});
    for (int x = 16; x < 19; ++x)
        columns.push_back({x, 101, 100});  // drawn upwards
    columns.push_back({19, 100, 100});     // of no length: nothing to cover
    for (int x = 40; x < 44; ++x)
        columns.push_back({x, 1000 + x % 2, 1010});  // far down the page, not equal
    for (int x = 44; x < 47; ++x)
        columns.push_back({x, 1003, 1004});
    for (const int width : {1, 2, 3}) {
        CountingDevice device;
        {
            QPainter painter(&device);
            QPainterCanvas canvas(painter);
            canvas.setPen({Qt::black, width, PenStyle::Solid});
            for (const Column& column : columns) {
                canvas.moveTo({column.x, column.top});
                canvas.lineTo({column.x, column.bottom});
            }
        }
        CountingDevice::Engine alone;
        alone.penWidth = width;
        for (const Column& column : columns)
            alone.cover(QLineF(column.x, column.top, column.x, column.bottom));
        EXPECT_EQ(device.engine.covered, alone.covered) << "pen " << width;
        int lines = 0;
        for (const int batch : device.engine.lineBatches)
            lines += batch;
        EXPECT_EQ(lines, 3 + 1 + 1 + 4) << "pen " << width << ": three runs, a lone column, a point, four columns";
    }
}

// On a vector device a trace's points within a quarter of the pen's width (at least half a pixel) of its
// line are left out: the polyline keeps fewer of the trace's own points the wider the pen, from its first to
// its last, wherever it is on the page.
TEST(QPainterCanvasTest, OnAVectorDeviceATracesPointsNearItsLineAreLeftOut)
{
    std::vector<QPoint> trace;
    for (int i = 0; i <= 1800; ++i)
        trace.emplace_back(2000 + i / 3, 3000 + static_cast<int>(std::lround(40 * std::sin(i / 90.0))));
    qsizetype fewer = static_cast<qsizetype>(trace.size()) / 2;
    for (const int width : {1, 2, 4, 8}) {
        CountingDevice device;
        {
            QPainter painter(&device);
            QPainterCanvas canvas(painter);
            canvas.setPen({Qt::black, width, PenStyle::Solid});
            canvas.moveTo(trace.front());
            for (std::size_t i = 1; i < trace.size(); ++i)
                canvas.lineTo(trace[i]);
        }
        const QPolygonF& drawn = device.engine.lastPolyline;
        ASSERT_EQ(device.engine.polylines.size(), 1u) << "pen " << width;
        EXPECT_LE(drawn.size(), fewer) << "pen " << width;
        fewer = std::min(fewer, drawn.size());
        EXPECT_EQ(drawn.front(), QPointF(trace.front()));
        EXPECT_EQ(drawn.back(), QPointF(trace.back()));
        for (const QPointF& point : drawn)
            EXPECT_NE(std::find(trace.begin(), trace.end(), point.toPoint()), trace.end())
                << point.x() << ", " << point.y();
    }
    EXPECT_LT(fewer, static_cast<qsizetype>(trace.size()) / 10) << "with a pen of 8 pixels";
}

// The dots of a grid are drawn as its rows seen through its columns: the same pixels, in one
// rectangle per row. Whatever is not a whole grid of one size is drawn dot by dot.
TEST(QPainterCanvasTest, AGridOfDotsIsItsRowsThroughItsColumnsOnTheSamePixels)
{
    struct Case {
        const char* name;
        int columns, rows, step, size;
        QRect clip;  // none when empty
        bool holed;  // one dot left out
        std::vector<int> batches;
    };
    const std::vector<Case> cases = {
        {"a whole grid", 40, 30, 9, 3, {}, false, {30}},
        {"dots wider than their step", 12, 10, 4, 6, {}, false, {10}},
        {"inside a clip", 40, 30, 9, 3, {50, 40, 101, 77}, false, {30}},
        {"with a dot missing", 40, 30, 9, 3, {}, true, {1199}},
        {"a single row", 40, 1, 9, 3, {}, false, {40}},
    };
    for (const Case& c : cases) {
        std::vector<QRect> dots;
        for (int i = 0; i < c.columns; ++i)
            for (int j = 0; j < c.rows; ++j)
                if (!c.holed || i != 7 || j != 5) dots.emplace_back(5 + i * c.step, 3 + j * c.step, c.size, c.size);
        const auto throughCanvas = [&](QPainter& painter) {
            QPainterCanvas canvas(painter);
            if (!c.clip.isEmpty()) canvas.intersectClip(c.clip);
            canvas.setBrush({Qt::black, false});
            for (const QRect& dot : dots)
                canvas.fillRect(dot);
        };
        const QImage expected = painted([&](QPainter& painter) {
            if (!c.clip.isEmpty()) painter.setClipRect(c.clip);
            for (const QRect& dot : dots)
                painter.fillRect(dot, Qt::black);
        });
        EXPECT_EQ(painted(throughCanvas), expected) << c.name;
        CountingDevice device;
        {
            QPainter painter(&device);
            throughCanvas(painter);
        }
        EXPECT_EQ(device.engine.rectBatches, c.batches) << c.name;
    }
}

// A trace at 600 dpi has runs of samples on one straight segment, and neighbouring samples on one
// pixel: the points inside a run and the repeated ones are left out, and the stroke, dotted or not,
// is the same.
TEST(QPainterCanvasTest, PointsThatCarryALineStraightOnAreLeftOutOfTheSameStroke)
{
    const std::vector<QPoint> trace = {{10, 100}, {20, 100}, {20, 100}, {30, 100}, {40, 100},  // a flat run
                                       {40, 90},  {40, 80},                                    // straight up
                                       {50, 70},  {60, 60},  {70, 50},                         // a slope
                                       {60, 60},                                               // back on itself
                                       {60, 60},                                               // standing still
                                       {90, 60},  {300, 200}};
    const std::vector<int> kept = {7};  // 10,100 40,100 40,80 70,50 60,60 90,60 300,200
    for (const PenStyle style : {PenStyle::Solid, PenStyle::Dot}) {
        const auto throughCanvas = [&](QPainter& painter) {
            QPainterCanvas canvas(painter);
            canvas.setPen({Qt::black, 3, style});
            canvas.moveTo(trace.front());
            for (std::size_t i = 1; i < trace.size(); ++i)
                canvas.lineTo(trace[i]);
        };
        const QImage expected = painted([&](QPainter& painter) {
            QPen pen(Qt::black, 3, style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawPolyline(trace.data(), static_cast<int>(trace.size()));
        });
        EXPECT_EQ(painted(throughCanvas), expected) << (style == PenStyle::Dot ? "dotted" : "solid");
        CountingDevice device;
        {
            QPainter painter(&device);
            throughCanvas(painter);
        }
        EXPECT_EQ(device.engine.polylines, kept);
    }
}

TEST(QPainterCanvasTest, ATextsCellHasItsTopLeftCornerAtThePoint)
{
    RecordingPaintDevice device(QSize(800, 600));
    {
        QPainter painter(&device);
        QPainterCanvas canvas(painter);
        CanvasFont font;
        font.color = QColor(0x80, 0x80, 0x80);
        font.bold = true;
        canvas.setFont(font);
        canvas.setBrush({Qt::white, true});
        canvas.textOut({40, 30}, "00:01:05");
    }
    const RecordedText* text = device.find("00:01:05");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->topLeft, QPoint(40, 30));
    EXPECT_EQ(text->pen, QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(text->bold);
}

}  // namespace

}  // namespace q_painter_canvas_test
