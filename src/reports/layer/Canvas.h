#pragma once
// What the report's graphic objects draw through: the drawing operations of
// a device context, in device pixels. The painter's canvas draws them with
// Qt; the tests record them.

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

enum class PenStyle { Solid, Dot };

struct CanvasPen {
    QColor color = Qt::black;
    int width = 1;
    PenStyle style = PenStyle::Solid;
    bool operator==(const CanvasPen&) const = default;
};

// A clear brush fills nothing.
struct CanvasBrush {
    QColor color = Qt::white;
    bool clear = false;
    bool operator==(const CanvasBrush&) const = default;
};

// Either a size in points or a height in pixels (negative: the character
// height without internal leading, as the device context takes it).
struct CanvasFont {
    QString family = "Arial";
    int pointSize = 8;
    int pixelHeight = 0;  // used when non-zero
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;  // of the texts written
    bool operator==(const CanvasFont&) const = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void setPen(const CanvasPen& pen) = 0;
    virtual CanvasPen pen() const = 0;
    virtual void setBrush(const CanvasBrush& brush) = 0;
    virtual void setFont(const CanvasFont& font) = 0;
    virtual CanvasFont font() const = 0;

    virtual void moveTo(QPoint point) = 0;
    virtual void lineTo(QPoint point) = 0;
    virtual void setPixel(QPoint point, QColor color) = 0;
    // The rectangle from topLeft up to but not including bottomRight, framed with the pen and filled with the brush.
    virtual void rectangle(QPoint topLeft, QPoint bottomRight) = 0;
    // Filled with the brush, no frame.
    virtual void fillRect(QRect rect) = 0;
    virtual void polygon(const std::vector<QPoint>& points) = 0;
    virtual void ellipse(QPoint topLeft, QPoint bottomRight) = 0;
    // The text's cell has its top-left corner at the point; a clear brush leaves the cell's background.
    virtual void textOut(QPoint topLeft, const QString& text) = 0;
    virtual QSize textExtent(const QString& text) const = 0;

    virtual void saveClip() = 0;
    virtual void intersectClip(QRect rect) = 0;
    virtual void restoreClip() = 0;
};
