#pragma once
// Keeping a trace visible on its paper whatever colour set the user picked:
// a colour set may give a trace the paper's own colour (a weak signal white
// on a white page, a pacemaker mark dark red on a black one), and a trace
// that cannot be told from the paper hides exactly what a physician looks for.

#include <QRgb>

namespace displays {

// The least contrast a trace keeps with its paper, as accessibility
// guidelines ask of lines and shapes that carry meaning.
inline constexpr double minTraceContrast = 3.0;

// The pacemaker pulses' marks, dark red on light paper.
inline constexpr QRgb pacemakerMark = 0xFF800000;

// The contrast ratio of two colours by their relative luminance: 1 for the
// same colour, 21 for black on white.
double contrastRatio(QRgb a, QRgb b);

// The colour itself when it stands out from the background by
// minTraceContrast; else the colour blended towards black or white,
// whichever lies further from the background, just far enough that it does,
// so the trace keeps something of its hue and stays weaker than black or white.
QRgb visibleOn(QRgb colour, QRgb background);

}  // namespace displays
