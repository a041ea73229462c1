/*
 * Paints the toolbar pictures with QPainter when they are asked for, so the program needs no image
 * files. sessionIcon picks an ink and a glyph for the value it is given, and tile runs that glyph
 * on a fresh transparent pixmap with the pen already set. The glyphs are short strokes, the wave,
 * or letters drawn by text. iconLetters supplies the translated abbreviations and can also be
 * called by itself. Nothing is cached: every call paints again.
 */
#include "ui/session/SessionIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/common/WidgetTranslation.h"

namespace {

// Side of the square in pixels. The strokes below are written in fixed coordinates for 24 and
// don't scale with this value; only the centred letters follow it.
constexpr int kSide = 24;

// A glyph of a few strokes or a short text on a light tile.
QPixmap tile(const QColor& ink, const std::function<void(QPainter&)>& glyph)
{
    QPixmap pixmap(kSide, kSide);
    // Filled before the painter starts, because a new QPixmap holds undefined pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The round cap also makes a lone drawPoint a visible dot two pixels wide, which the
    // ElectrodeOff glyph uses.
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    glyph(painter);
    return pixmap;
}

void text(QPainter& painter, const QString& letters, int pixelSize = 11)
{
    QFont font("DejaVu Sans");
    // Sized in pixels, not points, so the letters fit the tile whatever the screen's resolution.
    // Their colour is the pen set by tile.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter, letters);
}

// A small ECG wave across the tile, at height y.
void wave(QPainter& painter, int y)
{
    // Spans x from 2 to 22 and y from 8 above the given height to 5 below it: at 14 it runs from 6
    // to 19, just clear of the line RestoreBaseline draws at 20.
    QPainterPath path(QPointF(2, y));
    path.lineTo(8, y);
    path.lineTo(10, y - 8);
    path.lineTo(12, y + 5);
    path.lineTo(14, y);
    path.lineTo(22, y);
    painter.drawPath(path);
}

}  // namespace

QString iconLetters(SessionIcon which)
{
    // The letters abbreviate a Spanish name ("pasa bajo", "línea de base", "marcapasos"): the catalogue gives
    // the interface language's own.
    switch (which) {
        case SessionIcon::LowPass:
            return translatedText("PB");
        case SessionIcon::Baseline:
            return translatedText("LB");
        case SessionIcon::Pacemaker:
            return translatedText("MP");
        default:
            return {};
    }
}

QIcon sessionIcon(SessionIcon which)
{
    const QColor blue(0x20, 0x50, 0xA0);
    const QColor green(0x10, 0x80, 0x30);
    const QColor red(0xC0, 0x10, 0x10);
    switch (which) {
        case SessionIcon::ScreenConfig:
            return tile(blue, [](QPainter& p) {
                p.drawRect(3, 4, 18, 14);
                p.drawLine(6, 9, 18, 9);
                p.drawLine(6, 13, 18, 13);
            });
        case SessionIcon::LineNotch:
            return tile(blue, [](QPainter& p) { text(p, "50"); });
        case SessionIcon::LowPass:
        case SessionIcon::Baseline:
            return tile(blue, [which](QPainter& p) { text(p, iconLetters(which)); });
        case SessionIcon::RestoreBaseline:
            return tile(green, [](QPainter& p) {
                wave(p, 14);
                p.drawLine(2, 20, 22, 20);
            });
        case SessionIcon::ElectrodeOff:
            return tile(red, [](QPainter& p) {
                p.drawEllipse(3, 3, 18, 18);
                p.drawLine(12, 7, 12, 14);
                p.drawPoint(12, 18);
            });
        case SessionIcon::AutoStep:
            return tile(blue, [](QPainter& p) { text(p, "»", 16); });
        case SessionIcon::ZoomIn:
            return tile(blue, [](QPainter& p) { text(p, "+", 18); });
        case SessionIcon::ZoomOut:
            return tile(blue, [](QPainter& p) { text(p, "−", 18); });
        case SessionIcon::Strip:
            return tile(blue, [](QPainter& p) {
                p.drawRect(2, 6, 20, 12);
                wave(p, 13);
            });
        case SessionIcon::Tables:
            return tile(blue, [](QPainter& p) {
                p.drawRect(3, 4, 18, 16);
                p.drawLine(3, 10, 21, 10);
                p.drawLine(12, 4, 12, 20);
            });
        case SessionIcon::Print:
            return tile(blue, [](QPainter& p) {
                p.drawRect(3, 9, 18, 9);
                p.drawRect(7, 3, 10, 6);
                p.drawRect(7, 15, 10, 6);
            });
        case SessionIcon::Pacemaker:
            return tile(red, [which](QPainter& p) { text(p, iconLetters(which)); });
        case SessionIcon::Sound:
        case SessionIcon::BeatSound:
            return tile(blue, [](QPainter& p) {
                p.drawRect(4, 9, 5, 6);
                p.drawLine(9, 9, 14, 4);
                p.drawLine(14, 4, 14, 20);
                p.drawLine(14, 20, 9, 15);
                // Qt counts arc angles in sixteenths of a degree, anticlockwise from three
                // o'clock: this one starts at -60 degrees and sweeps 120, a curve bulging to the
                // right of the cone.
                p.drawArc(14, 7, 8, 10, -60 * 16, 120 * 16);
            });
        case SessionIcon::Pause:
            return tile(blue, [](QPainter& p) {
                p.drawLine(9, 5, 9, 19);
                p.drawLine(15, 5, 15, 19);
            });
        case SessionIcon::Leads:
            return tile(blue, [](QPainter& p) {
                p.drawEllipse(8, 2, 8, 7);
                p.drawRoundedRect(5, 10, 14, 12, 3, 3);
            });
        case SessionIcon::HeightScale:
            return tile(blue, [](QPainter& p) { text(p, "↕", 16); });
        case SessionIcon::TimeScale:
            return tile(blue, [](QPainter& p) { text(p, "↔", 16); });
    }
    // The switch has no default, which lets a compiler warn about an enumerator left out. A value
    // outside the enumeration gets a null icon.
    return {};
}
