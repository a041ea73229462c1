/*
 * Measures contrast from the luminance of two colours and, when it is too low, moves the colour in
 * small steps towards black or white until it suffices.
 */
#include "displays/VisibleColour.h"

#include <QColor>

#include <cmath>

namespace displays {

namespace {

// Undoes the sRGB curve, since the luminance weights apply to linear light.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb colour)
{
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

int mixed(int from, int to, int step, int steps)
{
    return from + (to - from) * step / steps;
}

}  // namespace

double contrastRatio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black, and max over min makes the order of the
    // colours irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb visibleOn(QRgb colour, QRgb background)
{
    if (contrastRatio(colour, background) >= minTraceContrast) return colour;
    const QRgb extreme = contrastRatio(qRgb(0, 0, 0), background) >= contrastRatio(qRgb(255, 255, 255), background)
                             ? qRgb(0, 0, 0)
                             : qRgb(255, 255, 255);
    // Black or white itself stands out from any background by more than the minimum.
    constexpr int steps = 32;
    // Tries the smallest change first. Step 32 would be the extreme itself, which is returned
    // after the loop.
    for (int step = 1; step < steps; ++step) {
        const QRgb blend =
            qRgb(mixed(qRed(colour), qRed(extreme), step, steps), mixed(qGreen(colour), qGreen(extreme), step, steps),
                 mixed(qBlue(colour), qBlue(extreme), step, steps));
        if (contrastRatio(blend, background) >= minTraceContrast) return blend;
    }
    return extreme;
}

}  // namespace displays
