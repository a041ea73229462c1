/*
 * Paints a prepared page onto whatever painter it is given. renderPage moves the origin to the
 * margin corner and takes the page's items in order, so a later item covers an earlier one. For
 * each it paints the background fill, lets std::visit pick the ItemPainter overload for the
 * content, and paints the frame last. Pictures, shapes, rules and frames are converted to device
 * pixels first; texts and rich texts scale the painter instead and draw in report units.
 */
#include "reports/layer/ReportRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>

#include "reports/layer/PreparedReport.h"
#include "reports/layer/QPainterCanvas.h"
#include "reports/layer/TextLayout.h"

namespace {

struct ItemPainter {
    QPainter& painter;
    const PreparedItem& item;
    double scale;  // device pixels per report unit

    // The item's rectangle in device pixels, for use while the painter itself is unscaled.
    QRectF device() const
    {
        const QRectF& r = item.rect;
        return {r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale};
    }

    void operator()(const PreparedText& text) const
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        // Clipped before the painter is scaled: device() is already in pixels and would otherwise
        // be scaled twice. Intersecting keeps any clip the caller has set.
        painter.setClipRect(device(), Qt::IntersectClip);
        painter.scale(scale, scale);
        // Rotated text starts at the bottom-left corner, so that a line's x runs up the page and
        // its y runs to the right. With left 10 and bottom 200, a line placed at (5, 0) starts at
        // (10, 195).
        if (text.rotation == 90) {
            painter.translate(item.rect.left(), item.rect.bottom());
            painter.rotate(-90);
        } else {
            painter.translate(item.rect.topLeft());
        }
        painter.setPen(text.color);
        for (const PlacedLine& line : text.lines)
            textlayout::drawLine(painter, line.text, text.font, line.topLeft);
        painter.restore();
    }

    void operator()(const PreparedPicture& picture) const
    {
        if (picture.image.isNull()) return;
        const QRectF box = device();
        // The picture keeps its proportions and is centred: a square one in a box of 200 by 100 is
        // drawn 100 by 100, with 50 free on either side.
        QSizeF size = QSizeF(picture.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, picture.image);
        painter.restore();
    }

    void operator()(const PreparedShape& shape) const
    {
        painter.save();
        painter.setPen(QPen(shape.color, shape.lineWidth * scale));
        painter.setBrush(shape.fill);
        painter.drawRect(device());
        painter.restore();
    }

    void operator()(const PreparedRule& rule) const
    {
        const QRectF box = device();
        painter.save();
        // Flat caps end the rule exactly at the box's corners. Only the left or the top edge is
        // drawn; the other dimension of the box plays no part.
        painter.setPen(QPen(rule.color, rule.lineWidth * scale, Qt::SolidLine, Qt::FlatCap));
        if (rule.vertical)
            painter.drawLine(box.topLeft(), box.bottomLeft());
        else
            painter.drawLine(box.topLeft(), box.topRight());
        painter.restore();
    }

    void operator()(const PreparedRichText& rich) const
    {
        if (!rich.document) return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setClipRect(device(), Qt::IntersectClip);
        painter.scale(scale, scale);
        // The item shows a slice of the document starting at rich.offset. With offset 300 and
        // height 200, the document is moved up by 300 and its rows 300 to 500 fall inside the box.
        painter.translate(item.rect.left(), item.rect.top() - rich.offset);
        QAbstractTextDocumentLayout::PaintContext context;
        // This clip is in document coordinates, hence the offset as its top; the painter's clip
        // above cuts the same slice in device pixels.
        context.clip = QRectF(0, rich.offset, item.rect.width(), item.rect.height());
        rich.document->documentLayout()->draw(&painter, context);
        painter.restore();
    }

    void operator()(const PreparedView& view) const
    {
        if (!view.view) return;
        QPainterCanvas canvas(painter);
        // The painter stays unscaled here: the view gets a frame rounded to whole pixels and
        // applies the scale itself.
        view.view->draw(canvas, ViewFrame{device().toRect(), scale, scale, true});
    }

    void frame() const
    {
        const ReportFrame& f = item.frame;
        if (!f.any()) return;
        const QRectF box = device();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        // At least one device pixel wide, so a thin frame stays visible at low resolution. The
        // square caps run past the line ends by half the width and close the corners.
        painter.setPen(QPen(f.color, std::max(1.0, f.width * scale), Qt::SolidLine, Qt::SquareCap));
        if (f.left) painter.drawLine(box.topLeft(), box.bottomLeft());
        if (f.top) painter.drawLine(box.topLeft(), box.topRight());
        if (f.right) painter.drawLine(box.topRight(), box.bottomRight());
        if (f.bottom) painter.drawLine(box.bottomLeft(), box.bottomRight());
        painter.restore();
    }
};

}  // namespace

void ReportRenderer::renderPage(const PreparedPage& page, QPainter& painter, double dpi)
{
    // A report unit is 1/96 inch, while margins are in millimetres. At 300 dpi the scale is 3.125
    // and a 10 mm margin takes about 118 pixels.
    const double scale = dpi / 96.0;
    const double pixelsPerMm = dpi / 25.4;
    painter.save();
    painter.translate(page.marginsMm.left() * pixelsPerMm, page.marginsMm.top() * pixelsPerMm);
    for (const PreparedItem& item : page.items) {
        const ItemPainter paint{painter, item, scale};
        if (item.fill) painter.fillRect(paint.device(), *item.fill);
        std::visit(paint, item.content);
        paint.frame();
    }
    painter.restore();
}
