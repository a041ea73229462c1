/*
 * Turns numbers and day fractions into report text. Numbers take their decimal separator from
 * separator(), whichever locale was given for the dates. The short date forms follow the given
 * locale, or the current default one, while dateTime() fills in a fixed pattern without any
 * locale.
 */
#include "reports/layer/ReportFormat.h"

#include <cmath>

#include "platform/NumberFormat.h"
#include "platform/qt/DisplayFormat.h"

std::string ReportFormat::separator() const
{
    return displayformat::decimalSeparator();
}

QString ReportFormat::number(double value, std::string_view pattern) const
{
    return QString::fromStdString(numberformat::formatFloat(value, pattern, separator()));
}

QString ReportFormat::shortDate(TDateTime t) const
{
    return displayformat::shortDateText(t, dates_.value_or(QLocale()));
}

QString ReportFormat::shortDateTime(TDateTime t) const
{
    return displayformat::shortDateTimeText(t, dates_.value_or(QLocale()));
}

QString ReportFormat::dateTime(TDateTime t, const QString& format) const
{
    // The time of day as timeOfDayText splits it: the day's milliseconds, rounded.
    const long long dayMs = 86'400'000;
    // Rounding comes before the split, so a carry reaches every field: 0.999999999 becomes
    // 86,400,000 ms, which wraps to 00:00:00 and not 23:59:60. The sign is dropped: -1.25 gives
    // 06:00:00.
    const double total = std::round(std::fabs(t) * dayMs);
    // NaN and infinity count as midnight, since converting them to an integer is undefined.
    const long long ms = std::isfinite(total) ? static_cast<long long>(std::fmod(total, dayMs)) : 0;
    const CalendarDate date = calendarDate(t);
    const auto two = [](long long value) { return QString::number(value).rightJustified(2, '0'); };
    QString text;
    for (int at = 0; at < format.size();) {
        const QStringView rest = QStringView(format).mid(at);
        if (rest.startsWith(u"yyyy")) {
            text += QString::number(date.year).rightJustified(4, '0');
            at += 4;
        } else if (rest.startsWith(u"hh")) {
            text += two(ms / 3'600'000);
            at += 2;
        } else if (rest.startsWith(u"nn")) {
            text += two(ms / 60'000 % 60);
            at += 2;
        } else if (rest.startsWith(u"ss")) {
            text += two(ms / 1000 % 60);
            at += 2;
        } else if (rest.startsWith(u"dd")) {
            text += two(date.day);
            at += 2;
        } else if (rest.startsWith(u"mm")) {
            // "mm" is the month even beside "hh"; minutes are "nn".
            text += two(date.month);
            at += 2;
        } else {
            text += format[at++];
        }
    }
    return text;
}
