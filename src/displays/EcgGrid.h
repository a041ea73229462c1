#pragma once
// The ECG paper's grid from the pixels of a big (5-mm) square: from 50
// pixels dotted lines every millimetre, from 20 a dot at each millimetre
// crossing, and from 10 solid lines every big square, all from the top-left
// corner; below 10 pixels no grid at all.

class QColor;
class QPainter;
class QSize;

namespace displays {

void drawEcgGrid(QPainter& painter, const QColor& colour, double bigSquare, QSize size);

}  // namespace displays
