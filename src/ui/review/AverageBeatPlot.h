#pragma once
// How the averages pane draws an averaged beat window of 0.8 s into a
// rectangle: the millimetre grid whose big square is 0.2 s across, and the
// beat at two big squares per millivolt (0.5 mV a big square). The cells of
// the grid and the enlarged view draw with the same arithmetic.

#include <QColor>
#include <QRect>
#include <vector>

class QPainter;

namespace averageplot {

// The length of a beat window on screen, in seconds.
inline constexpr double kWindowSec = 0.8;

// The big square's side in pixels for a rectangle this wide.
inline double bigSquare(int width)
{
    return width / kWindowSec * 0.2;
}

// In the colour: dotted lines every small square (a fifth of the big one)
// when the big square is 50 pixels or more, else a dot at every crossing of
// the small squares when it is 20 or more; then solid lines every big square
// when it is 10 or more. The k-th line lies at trunc(k × step + 0.5).
void drawMillimetreGrid(QPainter& painter, const QRect& area, const QColor& colour);

// Where a beat's zero line lies below the rectangle's middle line, in pixels,
// and by what its standard gain of two big squares per millivolt is divided.
struct Placement {
    int zeroDown = 0;
    int gainDivisor = 1;
};

// The samples (ADC counts of a signal of that range and bit count) spread
// over the rectangle's width, sample k at x = left + k × w / n, its zero on
// the middle line unless placed otherwise. A sample that is not finite leaves
// a gap; drawing is clipped to the rectangle.
void drawBeat(QPainter& painter, const QRect& area, const std::vector<double>& counts, double rangeMv, int bits,
              const QColor& colour, Placement placement = {});

// The placement that keeps the whole beat inside the rectangle, 2 pixels
// from its edges: the zero line stays on the middle line when the beat fits
// there, else moves as little as it must; the gain is halved while the beat
// is taller than the rectangle (at most down to a 64th).
Placement fittingPlacement(const QRect& area, const std::vector<double>& counts, double rangeMv, int bits);

// The y of a sample in a rectangle of that height: top + h / 2 (plus the
// placement's zero line) minus the truncated P × range × sample shifted right
// by the bits, P being two big squares per millivolt divided by the
// placement's divisor. Counts too large for any screen are held at a height
// far outside it.
int sampleY(const QRect& area, double count, double rangeMv, int bits, Placement placement = {});

}  // namespace averageplot
