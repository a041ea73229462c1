#include "reports/layer/QPainterCanvas.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainterPath>
#include <algorithm>
#include <cstdint>
#include <map>

namespace {

// A PDF writes every coordinate of a path in full: from an origin near them, the rows of a page's drawing
// are numbers of a few digits, which are written and compressed in a good part less time. The lines go in
// bands of neighbouring rows, each from the top of its first line, moved by the shift.
void drawLinesByBand(QPainter& painter, const QList<QLine>& lines, QPointF shift)
{
    constexpr int kBand = 99;
    for (qsizetype first = 0; first < lines.size();) {
        const int top = lines[first].y1();
        QList<QLine> band;
        qsizetype next = first;
        for (; next < lines.size() && std::abs(lines[next].y1() - top) <= kBand; ++next)
            band.append(lines[next].translated(0, -top));
        painter.save();
        painter.translate(shift + QPointF(0, top));
        painter.drawLines(band);
        painter.restore();
        first = next;
    }
}

// A vector device (a PDF, a printer) is drawn at the resolution of whatever reads it. A point of a line is
// left out when the line without it passes within a quarter of the pen's width of it, and at least half a
// device pixel: the stroke's edges move by less than a quarter of its width, which no eye tells at 600 dpi
// (a pixel at the most for a strip's pen of 0.2 mm). A raster is kept to the pixel.
bool drawsOnRaster(const QPainter& painter)
{
    return painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
}

double thinningTolerance(const QPainter& painter, const CanvasPen& pen)
{
    return drawsOnRaster(painter) ? 0 : std::max(0.5, pen.width / 4.0);
}

}  // namespace

QPainterCanvas::QPainterCanvas(QPainter& painter) : painter_(painter), thinning_(thinningTolerance(painter, pen_))
{
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

QPainterCanvas::~QPainterCanvas()
{
    flush();
    painter_.restore();
}

void QPainterCanvas::flush()
{
    flushFills();
    flushPixels();
    flushLines();
}

void QPainterCanvas::flushFills()
{
    if (fills_.isEmpty()) return;
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(brush_.color);
    drawFills();
    fills_.clear();
}

void QPainterCanvas::flushPixels()
{
    if (pixels_.isEmpty()) return;
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(pixelColor_);
    painter_.drawRects(pixels_);
    pixels_.clear();
}

void QPainterCanvas::drawPolyline()
{
    const QPoint origin = polyline_.front();
    painter_.save();
    painter_.translate(origin);
    painter_.drawPolyline(polyline_.translated(-origin));
    painter_.restore();
}

void QPainterCanvas::flushLines()
{
    if (polyline_.size() == 2) {
        segments_.append(QLine(polyline_[0], polyline_[1]));
        polyline_.clear();
    }
    if (!segments_.isEmpty() || polyline_.size() >= 2) {
        usePenAndBrush();
        painter_.setBrush(Qt::NoBrush);
        if (!segments_.isEmpty()) drawSegments();
        if (polyline_.size() >= 2) drawPolyline();
    }
    segments_.clear();
    polyline_.clear();
}

void QPainterCanvas::drawSegments()
{
    // A flat stretch of an envelope is a run of upright segments with the same ends side by side. On a
    // vector device the run is stroked as one line across it, as thick as the segments are long: the same
    // rectangle, drawn half the pen's width left and half the line's thickness down so that its ends stay
    // whole numbers. A stroke and not a filled rectangle, because a viewer draws a stroke thinner than its
    // pixels one pixel wide: the trace stays as dark on a screen as its columns were.
    const int width = pen_.width;
    if (onRaster() || pen_.style != PenStyle::Solid || width < 1) return painter_.drawLines(segments_);
    QList<QLine> lone;
    std::map<int, QList<QLine>> runs;  // by the segments' length
    for (qsizetype i = 0; i < segments_.size();) {
        const QLine& first = segments_[i];
        const int top = std::min(first.y1(), first.y2()), length = std::abs(first.dy());
        qsizetype end = i + 1;
        const auto continues = [&](const QLine& line) {
            return line.dx() == 0 && line.x1() == first.x1() + (end - i) && std::min(line.y1(), line.y2()) == top &&
                   std::abs(line.dy()) == length;
        };
        if (first.dx() == 0 && length > 0)
            while (end < segments_.size() && continues(segments_[end]))
                ++end;
        if (end - i == 1)
            lone.append(first);
        else
            runs[length].append(QLine(first.x1(), top, first.x1() + static_cast<int>(end - i - 1) + width, top));
        i = end;
    }
    drawLinesByBand(painter_, lone, {0, 0});
    for (const auto& [length, lines] : runs) {
        painter_.save();
        QPen across = painter_.pen();
        across.setWidth(length);
        painter_.setPen(across);
        drawLinesByBand(painter_, lines, {-width / 2.0, length / 2.0});
        painter_.restore();
    }
}

bool QPainterCanvas::onRaster() const
{
    return drawsOnRaster(painter_);
}

void QPainterCanvas::drawFills()
{
    // A dotted grid is every pairing of its columns' lefts with its rows' tops, in one size: its rows
    // seen through its columns cover the same pixels, in columns + rows rectangles instead of one per
    // dot. A page's 47 000 dots are then a few kilobytes of PDF, not most of a megabyte to compress.
    // A raster device fills the rectangles themselves faster than it scan-converts a clip of the columns.
    if (onRaster()) return painter_.drawRects(fills_);
    const QSize size = fills_.front().size();
    std::vector<int> lefts, tops;
    std::vector<std::int64_t> corners;
    for (const QRect& rect : fills_) {
        if (rect.size() != size) return painter_.drawRects(fills_);
        lefts.push_back(rect.left());
        tops.push_back(rect.top());
        corners.push_back(std::int64_t{rect.left()} << 32 | std::uint32_t(rect.top()));
    }
    for (std::vector<int>* sides : {&lefts, &tops}) {
        std::sort(sides->begin(), sides->end());
        sides->erase(std::unique(sides->begin(), sides->end()), sides->end());
    }
    std::sort(corners.begin(), corners.end());
    const auto columns = std::ssize(lefts), rows = std::ssize(tops), count = std::ssize(corners);
    if (columns * rows != count || std::unique(corners.begin(), corners.end()) != corners.end() ||
        columns + rows >= count)
        return painter_.drawRects(fills_);
    QPainterPath seen;
    seen.setFillRule(Qt::WindingFill);
    for (int left : lefts)
        seen.addRect(left, tops.front(), size.width(), tops.back() + size.height() - tops.front());
    QList<QRect> stripes;
    for (int top : tops)
        stripes.append(QRect(lefts.front(), top, lefts.back() + size.width() - lefts.front(), size.height()));
    painter_.save();
    painter_.setClipPath(seen, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter_.drawRects(stripes);
    painter_.restore();
}

void QPainterCanvas::setBrush(const CanvasBrush& brush)
{
    if (brush == brush_) return;
    flush();
    brush_ = brush;
}

void QPainterCanvas::usePenAndBrush()
{
    QPen pen(pen_.color, pen_.width, pen_.style == PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    painter_.setPen(pen);
    painter_.setBrush(brush_.clear ? QBrush(Qt::NoBrush) : QBrush(brush_.color));
}

void QPainterCanvas::setPen(const CanvasPen& pen)
{
    if (pen == pen_) return;
    flush();
    pen_ = pen;
    thinning_ = PolylineThinning(thinningTolerance(painter_, pen_));
}

void QPainterCanvas::moveTo(QPoint point)
{
    // A lone segment (a column of an envelope, a grid line) joins the others of its pen: a page of
    // thousands of them is drawn in one call.
    if (polyline_.size() == 2) {
        segments_.append(QLine(polyline_[0], polyline_[1]));
        polyline_.clear();
    } else {
        flushLines();
    }
    position_ = point;
}

void QPainterCanvas::lineTo(QPoint point)
{
    if (!fills_.isEmpty()) flush();
    if (pixelColor_ != pen_.color) flushPixels();
    if (polyline_.isEmpty()) polyline_ << position_;
    position_ = point;
    thinning_.append(polyline_, point);
}

void QPainterCanvas::setPixel(QPoint point, QColor color)
{
    if (!fills_.isEmpty()) flush();
    // Pixels and lines of one colour cover the same whatever their order: an envelope's columns, some a
    // pixel and some a segment, stay two batches instead of a drawing call at every change between them.
    if (color != pen_.color) flushLines();
    if (color != pixelColor_) flushPixels();
    pixelColor_ = color;
    // A pixel just right of the last one lengthens it: a flat stretch of a trace is one rectangle.
    if (!pixels_.isEmpty() && pixels_.back().height() == 1 && pixels_.back().top() == point.y() &&
        pixels_.back().right() + 1 == point.x())
        pixels_.back().setRight(point.x());
    else
        pixels_.append(QRect(point, QSize(1, 1)));
}

void QPainterCanvas::rectangle(QPoint topLeft, QPoint bottomRight)
{
    flush();
    usePenAndBrush();
    painter_.drawRect(QRect(topLeft, bottomRight - QPoint(1, 1)));
}

void QPainterCanvas::fillRect(QRect rect)
{
    if (!polyline_.isEmpty() || !segments_.isEmpty() || !pixels_.isEmpty()) flush();
    if (!brush_.clear) fills_.append(rect);
}

void QPainterCanvas::polygon(const std::vector<QPoint>& points)
{
    flush();
    usePenAndBrush();
    painter_.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void QPainterCanvas::ellipse(QPoint topLeft, QPoint bottomRight)
{
    flush();
    usePenAndBrush();
    painter_.drawEllipse(QRect(topLeft, bottomRight - QPoint(1, 1)));
}

QFont QPainterCanvas::qtFont() const
{
    QFont font(font_.family);
    if (font_.pixelHeight != 0)
        font.setPixelSize(std::max(1, std::abs(font_.pixelHeight)));
    else
        font.setPointSize(font_.pointSize);
    font.setBold(font_.bold);
    font.setItalic(font_.italic);
    return QFont(font, painter_.device());
}

void QPainterCanvas::textOut(QPoint topLeft, const QString& text)
{
    flush();
    const QFont font = qtFont();
    const QFontMetrics metrics(font, painter_.device());
    if (!brush_.clear)
        painter_.fillRect(QRect(topLeft, QSize(metrics.horizontalAdvance(text), metrics.height())), brush_.color);
    painter_.setFont(font);
    painter_.setPen(font_.color);
    painter_.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

QSize QPainterCanvas::textExtent(const QString& text) const
{
    const QFontMetrics metrics(qtFont(), painter_.device());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

void QPainterCanvas::saveClip()
{
    flush();
    clips_.push_back({painter_.hasClipping(), painter_.clipRegion()});
}

void QPainterCanvas::intersectClip(QRect rect)
{
    flush();
    painter_.setClipRect(rect, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void QPainterCanvas::restoreClip()
{
    flush();
    if (clips_.empty()) return;
    const SavedClip saved = clips_.back();
    clips_.pop_back();
    if (saved.clipping)
        painter_.setClipRegion(saved.region);
    else
        painter_.setClipping(false);
}
