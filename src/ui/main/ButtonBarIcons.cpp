/*
 * Paints the button bar's icons with plain strokes when they are asked for. A table maps an action
 * name to a drawing function, and the lookup runs that function on a transparent 32 by 32 pixmap.
 * Several drawings share one beat-shaped path that is scaled to its place. The coordinates are
 * pixels of that pixmap, so they only fit that size.
 */
#include "ui/main/ButtonBarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

namespace {

const QColor kInk(30, 60, 110);
const QColor kTrace(200, 40, 40);
const QColor kPaper(250, 250, 245);

// Draws one beat along the baseline y with the painter's current pen. Horizontal points are
// fractions of the width and vertical ones fractions of the height, with up being a smaller y. For
// y 20, x0 1, x1 31 and height 14 the peak falls at x 16, y 6.
void beatTrace(QPainter& p, double y, double x0, double x1, double height)
{
    const double w = x1 - x0;
    QPainterPath path;
    path.moveTo(x0, y);
    path.lineTo(x0 + w * 0.35, y);
    path.lineTo(x0 + w * 0.42, y + height * 0.15);
    path.lineTo(x0 + w * 0.5, y - height);
    path.lineTo(x0 + w * 0.58, y + height * 0.35);
    path.lineTo(x0 + w * 0.65, y);
    // The curve does not reach its control point: it rises half as far, 0.15 of the height.
    path.quadTo(x0 + w * 0.8, y - height * 0.3, x0 + w * 0.92, y);
    path.lineTo(x1, y);
    p.drawPath(path);
}

void page(QPainter& p)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6, 3, 20, 26));
    // Cleared because drawPath in beatTrace would otherwise fill the trace with the paper colour.
    p.setBrush(Qt::NoBrush);
}

const std::map<QString, std::function<void(QPainter&)>>& drawings()
{
    static const std::map<QString, std::function<void(QPainter&)>> all = {
        {"ShowECG",
         [](QPainter& p) {
             p.setPen(QPen(QColor(230, 180, 180), 1));
             for (int x = 2; x < 32; x += 6)
                 p.drawLine(x, 4, x, 28);
             for (int y = 4; y <= 28; y += 6)
                 p.drawLine(2, y, 30, y);
             p.setPen(QPen(kTrace, 2));
             beatTrace(p, 20, 1, 31, 14);
         }},
        {"ShowData",
         [](QPainter& p) {
             p.setPen(QPen(kTrace, 2));
             beatTrace(p, 13, 2, 30, 9);
             p.setPen(QPen(kInk, 2));
             // Each line lies one pixel above its listed y, and the last stops at x 18 instead of
             // 28.
             for (int y : {20, 25, 30})
                 p.drawLine(4, y - 1, y == 30 ? 18 : 28, y - 1);
         }},
        {"ShowCompressedECG",
         [](QPainter& p) {
             p.setPen(QPen(kTrace, 1.5));
             // Four rows of three beats, each ten pixels wide, starting at x 1, 11 and 21.
             for (int y : {8, 15, 22, 29})
                 for (int x = 1; x < 31; x += 10)
                     beatTrace(p, y, x, x + 10, 5);
         }},
        {"ShowClassification",
         [](QPainter& p) {
             p.setPen(QPen(kInk, 1.5));
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 2; ++c) {
                     const QRectF cell(2 + c * 15, 2 + r * 15, 13, 13);
                     p.drawRect(cell);
                     // The trace's pen is undone by the restore, so the next cell's frame is drawn
                     // in ink again.
                     p.save();
                     p.setPen(QPen(r == c ? QColor(40, 140, 60) : kTrace, 1.5));
                     beatTrace(p, cell.bottom() - 3, cell.left() + 1, cell.right() - 1, 7);
                     p.restore();
                 }
         }},
        {"ShowArrhythmia",
         [](QPainter& p) {
             p.setPen(QPen(kTrace, 2));
             // The middle beat is 5 pixels wide against 9 and 17 for its neighbours, so it looks
             // early, and the ellipse below rings it.
             beatTrace(p, 20, 0, 9, 12);
             beatTrace(p, 20, 9, 14, 12);
             beatTrace(p, 20, 14, 31, 12);
             p.setPen(QPen(QColor(220, 150, 0), 2));
             p.drawEllipse(QRectF(6, 3, 11, 26));
         }},
        {"ShowAverages",
         [](QPainter& p) {
             const QColor stages[] = {QColor(40, 140, 60), kInk, kTrace};
             // Each trace sits one pixel lower and is two pixels less tall than the one before:
             // baselines 21, 22, 23 and heights 15, 13, 11.
             for (int i = 0; i < 3; ++i) {
                 p.setPen(QPen(stages[i], 1.5));
                 beatTrace(p, 21 + i, 2, 30, 15 - i * 2);
             }
         }},
        {"ShowGraphics",
         [](QPainter& p) {
             p.setPen(QPen(kInk, 2));
             p.drawLine(4, 3, 4, 28);
             p.drawLine(4, 28, 30, 28);
             p.setPen(QPen(kTrace, 2.5));
             p.drawPolyline(QPolygonF({{5, 24}, {11, 19}, {17, 21}, {23, 10}, {29, 6}}));
         }},
        {"ShowTables",
         [](QPainter& p) {
             p.setPen(QPen(kInk, 1.5));
             p.setBrush(kPaper);
             p.drawRect(QRectF(3, 5, 26, 22));
             p.fillRect(QRectF(3.5, 5.5, 25, 5), QColor(140, 170, 210));
             for (int y : {11, 16, 21})
                 p.drawLine(3, y, 29, y);
             for (int x : {12, 20})
                 p.drawLine(x, 5, x, 27);
         }},
        {"ShowEvents",
         [](QPainter& p) {
             p.setPen(QPen(kInk, 2));
             p.drawLine(8, 3, 8, 30);
             QPainterPath flag;
             flag.moveTo(9, 4);
             flag.lineTo(27, 9);
             flag.lineTo(9, 15);
             flag.closeSubpath();
             p.fillPath(flag, QColor(220, 150, 0));
         }},
        {"ShowConclusion",
         [](QPainter& p) {
             page(p);
             p.setPen(QPen(kInk, 1.5));
             for (int y : {9, 14, 19})
                 p.drawLine(9, y, 23, y);
             p.setPen(QPen(kTrace, 3));
             p.drawLine(15, 28, 29, 14);
         }},
        {"ShowReport",
         [](QPainter& p) {
             page(p);
             p.setPen(QPen(kTrace, 1.5));
             beatTrace(p, 14, 8, 24, 6);
             p.setPen(QPen(kInk, 1.5));
             for (int y : {19, 23})
                 p.drawLine(9, y, 23, y);
         }},
        {"StudyData",
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             p.drawEllipse(QRectF(10, 3, 12, 12));
             // Angles count in sixteenths of a degree, so this is the upper half of the circle.
             // The circle's box reaches y 41, outside the picture, but the half drawn ends at y
             // 29.
             p.drawPie(QRectF(4, 17, 24, 24), 0, 180 * 16);
         }},
    };
    return all;
}

}  // namespace

QIcon buttonBarIcon(const QString& actionName)
{
    const auto drawing = drawings().find(actionName);
    if (drawing == drawings().end()) return {};
    QPixmap picture(32, 32);
    // A new pixmap's pixels are undefined, so the parts no stroke covers need this fill.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing->second(painter);
    return QIcon(picture);
}
