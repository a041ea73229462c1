#include "ui/common/DisplayFormat.h"

#include <QDate>
#include <QLocale>
#include <QTime>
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
    if (std::sscanf(stamp.c_str(), "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || !QTime::isValid(hour, minute, second)) return std::nullopt;
    const double days = static_cast<double>(kDayZero.daysTo(date));
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before day zero the fraction counts away from it, as the day number does.
    return days < 0 ? days - fraction : days + fraction;
}

std::string decimalSeparator()
{
    return QLocale().decimalPoint().toStdString();
}

}  // namespace displayformat
