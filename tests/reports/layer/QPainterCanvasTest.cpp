// The painter's canvas gathers what a strip draws into few painter calls, and
// writes texts with their cell's top-left corner at the point given.

#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>

#include "reports/layer/QPainterCanvas.h"
#include "support/RecordingPaintDevice.h"

namespace q_painter_canvas_test {

namespace {

// A paint device whose engine counts the polylines and rectangle batches it is given.
class CountingDevice : public QPaintDevice {
public:
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int count, PolygonDrawMode mode) override
        {
            if (mode == PolylineMode) polylines.push_back(count);
        }
        void drawPolygon(const QPoint*, int count, PolygonDrawMode mode) override
        {
            if (mode == PolylineMode) polylines.push_back(count);
        }
        void drawLines(const QLine*, int count) override { lineBatches.push_back(count); }
        void drawLines(const QLineF*, int count) override { lineBatches.push_back(count); }
        void drawRects(const QRect*, int count) override { rectBatches.push_back(count); }
        void drawRects(const QRectF*, int count) override { rectBatches.push_back(count); }
        Type type() const override { return QPaintEngine::User; }

        std::vector<int> polylines;
        std::vector<int> lineBatches;
        std::vector<int> rectBatches;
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
        canvas.moveTo({0, 100});
        for (int x = 1; x <= 1000; ++x)
            canvas.lineTo({x, 100 + x % 7});
        canvas.setPen({Qt::black, 2, PenStyle::Solid});  // the same pen: the line goes on
        for (int x = 1001; x <= 1500; ++x)
            canvas.lineTo({x, 100});
        canvas.setPen({QColor(0xC0, 0xC0, 0xC0), 2, PenStyle::Solid});
        for (int x = 1501; x <= 1600; ++x)
            canvas.lineTo({x, 100});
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
            canvas.moveTo({x, 90});
            canvas.lineTo({x, 110});
        }
        for (int x = 300; x < 400; ++x)
            canvas.setPixel({x, 100}, Qt::black);
        canvas.moveTo({400, 90});
        canvas.lineTo({400, 110});
        canvas.lineTo({401, 100});  // a polyline of three points stays one
    }
    EXPECT_EQ(device.engine.lineBatches, std::vector<int>{300});
    EXPECT_EQ(device.engine.rectBatches, std::vector<int>{100});
    EXPECT_EQ(device.engine.polylines, std::vector<int>{3});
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
