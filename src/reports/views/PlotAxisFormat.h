#pragma once
// The axes of the plot objects: each axis has its own format, a
// number picture ("0.0") or a date-time format ("hh:nn:ss"). A format is a
// date-time format when formatting the date-time 1.0 with it gives a text
// other than the format itself.

#include <QString>

namespace plotaxis {

bool isDateTimeFormat(const QString& format);
// The value as a date-time (days) with a date-time format, else as a number with the picture.
QString label(double value, const QString& format);

// high − low is a finite number above 0.
bool positiveSpan(double low, double high);
// Labels `room` pixels apart at the least, at the stored step: every (trunc(1.5 × room / (pixelsPerUnit ×
// step)) + 1) steps; 0 (no labels) when that is not a positive number.
double labelSpacing(double room, double pixelsPerUnit, double step);
// The first multiple of the spacing not below low.
double firstLabel(double low, double spacing);

}  // namespace plotaxis
