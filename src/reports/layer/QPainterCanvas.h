#pragma once
// The canvas of the report objects over a QPainter, in the painter's device
// pixels, without antialiasing (the objects' arithmetic is in whole pixels).
// Consecutive line-to calls with one pen are drawn as one polyline (without
// the points that only carry a segment straight on, or on a vector device
// that lie within a quarter of the pen's width of it), pixels of the pen's colour among its
// lines as one batch beside them (on a vector device a run of equal upright
// segments as one line across them), and
// consecutive filled rectangles of one brush as one path (a dotted grid as its
// rows through its columns), so a strip of many leads on its dotted grid is a
// few hundred paths in a PDF, not one per sample or dot.

#include <QList>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <vector>

#include "reports/layer/Canvas.h"
#include "reports/layer/PolylineThinning.h"

class QPainterCanvas final : public Canvas {
public:
    explicit QPainterCanvas(QPainter& painter);
    ~QPainterCanvas() override;
    QPainterCanvas(const QPainterCanvas&) = delete;
    QPainterCanvas& operator=(const QPainterCanvas&) = delete;

    void setPen(const CanvasPen& pen) override;
    CanvasPen pen() const override { return pen_; }
    void setBrush(const CanvasBrush& brush) override;
    void setFont(const CanvasFont& font) override { font_ = font; }
    CanvasFont font() const override { return font_; }

    void moveTo(QPoint point) override;
    void lineTo(QPoint point) override;
    void setPixel(QPoint point, QColor color) override;
    void rectangle(QPoint topLeft, QPoint bottomRight) override;
    void fillRect(QRect rect) override;
    void polygon(const std::vector<QPoint>& points) override;
    void ellipse(QPoint topLeft, QPoint bottomRight) override;
    void textOut(QPoint topLeft, const QString& text) override;
    QSize textExtent(const QString& text) const override;

    void saveClip() override;
    void intersectClip(QRect rect) override;
    void restoreClip() override;

private:
    void flush();
    void flushFills();
    void flushPixels();
    void flushLines();
    void drawFills();
    void drawSegments();
    void drawPolyline();
    bool onRaster() const;
    void usePenAndBrush();
    QFont qtFont() const;

    struct SavedClip {
        bool clipping;
        QRegion region;
    };

    QPainter& painter_;
    CanvasPen pen_;
    CanvasBrush brush_;
    CanvasFont font_;
    QPoint position_;
    QPolygon polyline_;
    PolylineThinning thinning_;
    QList<QLine> segments_;  // two-point lines of the pen, drawn together
    QList<QRect> fills_;
    QList<QRect> pixels_;  // of pixelColor_, a run along a row as one rectangle
    QColor pixelColor_;
    std::vector<SavedClip> clips_;
};
