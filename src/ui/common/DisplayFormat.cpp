/*
 * Converts between day-number times and text. Dates are written through calendarDate and the
 * user's QLocale; the parsers check their fields before the arithmetic and answer nullopt for what
 * they refuse.
 */
#include "ui/common/DisplayFormat.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cstdio>

namespace displayformat {

namespace {

const QDate kDayZero(1899, 12, 30);

QDate dateOf(TDateTime t)
{
    const CalendarDate date = calendarDate(t);
    return QDate(date.year, date.month, date.day);
}

}  // namespace

QString shortDateText(TDateTime t)
{
    return QLocale().toString(dateOf(t), QLocale::ShortFormat);
}

QString shortDateTimeText(TDateTime t)
{
    return shortDateText(t) + " " + QString::fromStdString(timeOfDayText(t));
}

std::optional<TDateTime> parseStamp(const std::string& stamp)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The widths are maximums: "20240229133000" splits into 2024, 2, 29, 13, 30 and 0. Text after
    // the sixth number is not looked at.
    if (std::sscanf(stamp.c_str(), "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || !QTime::isValid(hour, minute, second)) return std::nullopt;
    const double days = static_cast<double>(kDayZero.daysTo(date));
    // Noon is 43200 / 86400 = 0.5, so 1899-12-29 12:00, with days = -1, becomes -1.5.
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before day zero the fraction counts away from it, as the day number does.
    return days < 0 ? days - fraction : days + fraction;
}

std::optional<int> parseTimeOfDay(const QString& text)
{
    const QStringList fields = text.trimmed().split(':');
    // At most three fields pass, which keeps i inside limits below.
    if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
    const int limits[] = {23, 59, 59};
    int seconds = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& field = fields[i];
        // "7:05" gives 7 * 3600 + 5 * 60 = 25500, but "7:5" is refused. An empty field fails here
        // too, though all_of accepts it.
        const bool widthFits = field.size() == 2 || (i == 0 && field.size() == 1);
        const bool digitsOnly = std::all_of(field.begin(), field.end(), [](QChar c) { return c >= '0' && c <= '9'; });
        if (!widthFits || !digitsOnly) return std::nullopt;
        const int value = field.toInt();
        if (value > limits[i]) return std::nullopt;
        seconds += value * (i == 0 ? 3600 : i == 1 ? 60 : 1);
    }
    return seconds;
}

std::string decimalSeparator()
{
    return QLocale().decimalPoint().toStdString();
}

}  // namespace displayformat
