/*
 * Formats the labels of the plot axes and works out their spacing and first position.
 */
#include "reports/views/PlotAxisFormat.h"

#include <cmath>

#include "reports/layer/ReportFormat.h"

namespace plotaxis {

bool isDateTimeFormat(const QString& format)
{
    return !format.isEmpty() && ReportFormat().dateTime(1.0, format) != format;
}

QString label(double value, const QString& format)
{
    const ReportFormat numbers;
    return isDateTimeFormat(format) ? numbers.dateTime(value, format) : numbers.number(value, format.toStdString());
}

bool positiveSpan(double low, double high)
{
    const double span = high - low;
    return std::isfinite(span) && span > 0;
}

double labelSpacing(double room, double pixelsPerUnit, double step)
{
    // Room 12, 2 pixels per unit and step 5: trunc(1.8) + 1 is 2 steps, so 10 units.
    const double every = (std::trunc(1.5 * room / (pixelsPerUnit * step)) + 1) * step;
    return std::isfinite(every) && every > 0 ? every : 0;
}

double firstLabel(double low, double spacing)
{
    // trunc rounds towards zero: with spacing 5, low 7 gives 5 and then 10, while low -7 gives -5
    // directly.
    const double v = std::trunc(low / spacing) * spacing;
    return v < low ? v + spacing : v;
}

}  // namespace plotaxis
