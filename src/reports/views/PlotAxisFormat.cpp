#include "reports/views/PlotAxisFormat.h"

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

}  // namespace plotaxis
