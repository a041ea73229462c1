/*
 * Draws the paper grid by computing rounded line positions for each axis and handing them to the
 * painter in one batch. The size of a big square selects the millimetre marks, and the solid
 * big-square lines go over them.
 */
#include "displays/EcgGrid.h"

#include <QPainter>
#include <QVector>

#include <vector>

namespace displays {

namespace {

// The grid positions 0, step, 2 step, ... below limit, each rounded.
std::vector<int> gridPositions(double step, int limit)
{
    std::vector<int> positions;
    // The sum stays unrounded, so errors don't build up: a step of 4.4 gives 0, 4, 9, 13. The step
    // must be positive or the loop would not end.
    for (double position = 0; position < limit; position += step)
        positions.push_back(static_cast<int>(position + 0.5));
    return positions;
}

void drawGridLines(QPainter& painter, const std::vector<int>& columns, const std::vector<int>& rows, QSize size)
{
    QVector<QLine> lines;
    for (int x : columns)
        lines.append(QLine(x, 0, x, size.height() - 1));
    for (int y : rows)
        lines.append(QLine(0, y, size.width() - 1, y));
    painter.drawLines(lines);
}

}  // namespace

void drawEcgGrid(QPainter& painter, const QColor& colour, double bigSquare, QSize size)
{
    // Written as a negation so that NaN is refused too. Past this line a millimetre is at least 2
    // pixels.
    if (!(bigSquare >= 10)) return;
    const std::vector<int> mmColumns = gridPositions(bigSquare * 0.2, size.width());
    const std::vector<int> mmRows = gridPositions(bigSquare * 0.2, size.height());
    if (bigSquare >= 50) {
        painter.setPen(QPen(colour, 1, Qt::DotLine));
        drawGridLines(painter, mmColumns, mmRows, size);
    } else if (bigSquare >= 20) {
        std::vector<QPoint> dots;
        dots.reserve(mmColumns.size() * mmRows.size());
        for (int y : mmRows)
            for (int x : mmColumns)
                dots.emplace_back(x, y);
        painter.setPen(QPen(colour, 1));
        painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
    }
    // A fresh solid pen, since the dotted one may still be set.
    painter.setPen(QPen(colour, 1));
    drawGridLines(painter, gridPositions(bigSquare, size.width()), gridPositions(bigSquare, size.height()), size);
}

}  // namespace displays
