/*
 * Converts between TDateTime values, Qt dates and the texts shown or stored for them, and does the
 * same for decimal numbers and times of day. Shown texts follow a QLocale; stored ones have a
 * fixed form whatever the locale, so they read back the same on another workstation. Parsers give
 * nullopt for text they cannot accept.
 */
#include "platform/qt/DisplayFormat.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cstdio>

#include "platform/Translator.h"

namespace displayformat {

namespace {

// The day a TDateTime counts from: its whole part is the number of days since this date.
const QDate kDayZero(1899, 12, 30);

QDate dateOf(TDateTime t)
{
    const CalendarDate date = calendarDate(t);
    return QDate(date.year, date.month, date.day);
}

}  // namespace

// When the user's locale already speaks the chosen language it is kept with its regional habits:
// under es_MX, choosing "es" keeps the Mexican formats.
QLocale languageLocale()
{
    const QLocale user;
    const QLocale chosen(QString::fromStdString(applicationTranslator().language()));
    return user.language() == chosen.language() ? user : chosen;
}

QString shortDateText(TDateTime t, const QLocale& locale)
{
    return locale.toString(dateOf(t), QLocale::ShortFormat);
}

QString shortDateTimeText(TDateTime t, const QLocale& locale)
{
    return shortDateText(t, locale) + " " + QString::fromStdString(timeOfDayText(t));
}

std::optional<TDateTime> parseStamp(const std::string& stamp)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Fixed widths cut the run of digits: "20240305143000" gives 2024, 3, 5, 14, 30, 0. Fewer than
    // six fields are refused, and the ranges are checked below.
    if (std::sscanf(stamp.c_str(), "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || !QTime::isValid(hour, minute, second)) return std::nullopt;
    return dateTimeValue(date, QTime(hour, minute, second));
}

TDateTime dateTimeValue(const QDate& date, const QTime& time)
{
    const double days = static_cast<double>(kDayZero.daysTo(date));
    // 86400000 is the milliseconds of a day. 06:00 is 0.25, so 31 December 1899 at 06:00 gives
    // 1.25 and 29 December 1899 at 06:00 gives -1.25.
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    // Before day zero the fraction counts away from it, as the day number does.
    return days < 0 ? days - fraction : days + fraction;
}

std::string stampText(TDateTime t)
{
    const CalendarDate date = calendarDate(t);
    const std::string time = timeOfDayText(t);  // "hh:nn:ss"
    char stamp[32];
    // Offsets 0, 3 and 6 pick the two-digit fields and skip the colons, giving the form parseStamp
    // reads.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%.2s%.2s%.2s", date.year, date.month, date.day, time.c_str(),
                  time.c_str() + 3, time.c_str() + 6);
    return stamp;
}

// Gives seconds since midnight from hours and minutes, with optional seconds: "7:05" is 7 * 3600 +
// 5 * 60 = 25500. "24:00" is refused.
std::optional<int> parseTimeOfDay(const QString& text)
{
    const QStringList fields = text.trimmed().split(':');
    if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
    const int limits[] = {23, 59, 59};
    int seconds = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString& field = fields[i];
        // Only the hour may have a single digit; "7:5" is refused, and so is an empty field.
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

QString toLocaleDecimal(const QString& text)
{
    const QString separator = QLocale().decimalPoint();
    const QString other = separator == "," ? "." : ",";
    QString shown = text;
    // Only the first such mark is replaced.
    const qsizetype at = shown.indexOf(other);
    if (at >= 0) shown.replace(at, other.size(), separator);
    return shown;
}

std::string toStoredDecimal(const QString& text)
{
    QString stored = text;
    return stored.replace(',', '.').toStdString();
}

std::string storedDateText(const QDate& date)
{
    return date.toString("dd/MM/yyyy").toStdString();
}

// The stored form is tried first, so "03/04/2024" is 3 April even where the locale puts the month
// first; the locale's short form is the fallback.
std::optional<QDate> readStoredDate(const QString& text)
{
    QDate date = QDate::fromString(text.trimmed(), "dd/MM/yyyy");
    if (!date.isValid()) date = QLocale().toDate(text.trimmed(), QLocale::ShortFormat);
    if (!date.isValid()) return std::nullopt;
    return date;
}

}  // namespace displayformat
