/*
 * Takes QPainter's calls and keeps only the text ones. A painter opened on the device gets the one
 * engine it owns, which turns each text item into a RecordedText and drops shapes and images.
 * texts() and find() then read that list, which grows over successive paintings because nothing
 * here empties it.
 */
#include "support/RecordingPaintDevice.h"

#include <QPaintEngine>
#include <QTextItem>
#include <QtMath>

class RecordingPaintDevice::Engine : public QPaintEngine {
public:
    // Claiming every feature lets QPainter hand its calls over instead of emulating them with
    // other primitives.
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawTextItem(const QPointF& baseline, const QTextItem& item) override
    {
        // A cell's baseline lies its font's ascent, rounded to a pixel, below its top.
        const QPoint topLeft(qRound(baseline.x()), qRound(baseline.y()) - qRound(item.ascent()));
        // With a baseline at y 20.4 and an ascent of 11.6, the top is 20 - 12 = 8. Pen and
        // background come from the painter as it stands at this call, so updateState has nothing
        // to keep.
        texts_.push_back({item.text(), topLeft, painter()->pen().color(), item.font().bold(),
                          painter()->backgroundMode(), painter()->background().color()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<RecordedText> texts_;
};

RecordingPaintDevice::RecordingPaintDevice(QSize size) : size_(size), engine_(std::make_unique<Engine>()) {}

// Defaulted here, where Engine is a complete type, as the unique_ptr needs to delete it.
RecordingPaintDevice::~RecordingPaintDevice() = default;

QPaintEngine* RecordingPaintDevice::paintEngine() const
{
    return engine_.get();
}

const std::vector<RecordedText>& RecordingPaintDevice::texts() const
{
    return engine_->texts_;
}

const RecordedText* RecordingPaintDevice::find(const QString& text) const
{
    // The pointer goes into the engine's vector, so a text drawn later may invalidate it.
    for (const RecordedText& recorded : engine_->texts_)
        if (recorded.text == text) return &recorded;
    return nullptr;
}

int RecordingPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // A fixed resolution keeps font sizes independent of the screen: 12 points are 16
            // pixels.
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        // Qt expects the ratio multiplied by this scale, so the bare scale means 1.0.
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}
