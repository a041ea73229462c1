#pragma once
// Lines, single pixels and one-pixel-wide columns gathered per colour, drawn
// with one call each (columns are filled as rectangles, the fastest way to
// set long runs of pixels).

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QVector>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace displays {

class ColouredStrokes {
public:
    void line(QRgb colour, int x1, int y1, int x2, int y2) { lines_[colour].emplace_back(x1, y1, x2, y2); }
    void point(QRgb colour, int x, int y) { points_[colour].emplace_back(x, y); }
    // The pixels of column x from y1 to y2, both included.
    void column(QRgb colour, int x, int y1, int y2)
    {
        columns_[colour].emplace_back(x, std::min(y1, y2), 1, std::abs(y2 - y1) + 1);
    }
    void drawAndClear(QPainter& painter, int penWidth = 1)
    {
        if (!fillColumnsInPlace(painter)) {
            painter.setPen(Qt::NoPen);
            for (auto& [colour, columns] : columns_) {
                painter.setBrush(QColor::fromRgb(colour));
                painter.drawRects(columns);
            }
            painter.setBrush(Qt::NoBrush);
        }
        for (auto& [colour, lines] : lines_) {
            painter.setPen(QPen(QColor::fromRgb(colour), penWidth));
            painter.drawLines(lines);
        }
        for (auto& [colour, points] : points_) {
            painter.setPen(QPen(QColor::fromRgb(colour), 1));
            painter.drawPoints(points.data(), static_cast<int>(points.size()));
        }
        lines_.clear();
        points_.clear();
        columns_.clear();
    }

private:
    // Writes the columns straight into a picture painted without transform
    // or clip: a one-pixel-wide rectangle costs the painter a span per row.
    bool fillColumnsInPlace(QPainter& painter)
    {
        QPaintDevice* device = painter.device();
        if (device == nullptr || device->devType() != QInternal::Image || !painter.transform().isIdentity() ||
            painter.hasClipping())
            return false;
        QImage& image = *static_cast<QImage*>(device);
        if (image.format() != QImage::Format_RGB32) return false;
        uchar* const bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (const auto& [colour, columns] : columns_) {
            const QRgb pixel = 0xFF000000u | colour;
            for (const QRect& column : columns) {
                if (column.x() < 0 || column.x() >= image.width()) continue;
                uchar* p = bits + static_cast<qsizetype>(std::max(column.top(), 0)) * stride + column.x() * 4;
                for (int y = std::max(column.top(), 0); y <= std::min(column.bottom(), image.height() - 1);
                     ++y, p += stride)
                    *reinterpret_cast<QRgb*>(p) = pixel;
            }
        }
        return true;
    }

    std::map<QRgb, QVector<QRect>> columns_;
    std::map<QRgb, QVector<QLine>> lines_;
    std::map<QRgb, std::vector<QPoint>> points_;
};

}  // namespace displays
