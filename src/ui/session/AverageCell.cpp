#include "ui/session/AverageCell.h"

#include <QPainter>
#include <cmath>
#include <cstdint>

#include "displays/ColorTable.h"
#include "displays/DisplayControl.h"
#include "platform/NumberFormat.h"

namespace {

constexpr int kMargin = 5;
constexpr TColor kReferenceColour = 0x008000;
constexpr TColor kCaliperColour = 0x808080;

}  // namespace

AverageCell::Geometry AverageCell::geometry() const
{
    Geometry g;
    const int left = rect.left(), top = rect.top(), w = rect.width(), h = rect.height();
    const int iw = w - 2 * kMargin;
    const int length = segmentLength;
    if (length <= 0) return g;
    const double pixelsPerMv = iw / 0.8 * 0.2 * 2;
    const auto x = [&](int sample) {
        return left + kMargin + static_cast<int>(static_cast<std::int64_t>(sample) * iw / length);
    };
    const auto y = [&](double value) {
        const auto scaled = static_cast<std::int64_t>(std::trunc(value * pixelsPerMv * range));
        return top + baselineOffset + kMargin - static_cast<int>(scaled >> bits);
    };
    const auto polyline = [&](const std::vector<double>& samples) {
        QPolygon line;
        for (int j = 0; j < std::min<int>(length, static_cast<int>(samples.size())); ++j)
            line << QPoint(x(j), y(samples[j]));
        return line;
    };
    g.beat = polyline(segment);
    g.reference = polyline(reference);
    if (calipers)
        for (const int offset : *calipers)
            g.caliperX.push_back(x(offset + fiducialIndex));
    g.caliperTop = top + kMargin;
    g.caliperBottom = top + h - kMargin;
    return g;
}

void AverageCell::draw(QPainter& painter, std::string_view decimalSeparator) const
{
    painter.save();
    painter.setClipRect(rect);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::black);
    // From (left + 1, top + 1) up to, not including, (left + w - 1, top + h - 1): a 1-pixel outline of a
    // rectangle covers its width + 1 columns.
    painter.drawRoundedRect(QRect(rect.left() + 1, rect.top() + 1, rect.width() - 3, rect.height() - 3), 3, 3);
    const Geometry g = geometry();
    if (!g.reference.isEmpty()) {
        painter.setPen(displays::toQColor(kReferenceColour));
        painter.drawPolyline(g.reference);
    }
    painter.setPen(Qt::black);
    painter.drawPolyline(g.beat);
    painter.setPen(displays::toQColor(kCaliperColour));
    for (const int x : g.caliperX)
        painter.drawLine(x, g.caliperTop, x, g.caliperBottom);
    painter.setPen(Qt::black);
    if (stLevel)
        DisplayControl::drawTextAt(painter, rect.left() + rect.width() - 2 * kMargin - 50, rect.top() + 4,
                                   stText(*stLevel, decimalSeparator));
    DisplayControl::drawTextAt(painter, rect.left() + 4, rect.top() + 4, leadName);
    painter.restore();
}

QString AverageCell::stText(double level, std::string_view decimalSeparator)
{
    if (level > -0.1 && level < 0.1) return QStringLiteral("ST: ---");
    return QString::fromStdString(numberformat::formatPrintf(decimalSeparator, "ST: %+0.1f", level));
}
