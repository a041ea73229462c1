#pragma once
// The axis labels of the plot objects: each axis has its own format, a
// number picture ("0.0") or a date-time format ("hh:nn:ss"). A format is a
// date-time format when formatting the date-time 1.0 with it gives a text
// other than the format itself.

#include <QString>

namespace plotaxis {

bool isDateTimeFormat(const QString& format);
// The value as a date-time (days) with a date-time format, else as a number with the picture.
QString label(double value, const QString& format);

}  // namespace plotaxis
