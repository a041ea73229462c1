#pragma once
// The dates, times and numbers the windows show: dates in the interface's
// language, numbers in the user's locale. Numbers stored in files, options
// and records are written in the C locale instead (numbertext, formatPrintf
// with ".").

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>
#include <string>

#include "platform/DateTime.h"

namespace displayformat {

// The locale the windows' dates follow: the user's own when it speaks the language chosen for the interface (its
// country's ways kept, "05/03/2024" in Britain), else that language's own, so no date reads in the ways of a language
// the user did not choose (5 March as "3/5/24" in a Spanish window on an American desktop).
QLocale languageLocale();

// The locale's short date of the day t falls in (the interface language's unless another is given).
QString shortDateText(TDateTime t, const QLocale& locale = languageLocale());
// The short date and the time of day ("hh:nn:ss"), joined by one blank.
QString shortDateTimeText(TDateTime t, const QLocale& locale = languageLocale());

// A 14-digit "yyyymmddhhnnss" text read as "%4d%2d%2d%2d%2d%2d" reads it;
// none when it does not hold six numbers making a valid date and time.
std::optional<TDateTime> parseStamp(const std::string& stamp);
// The day and time of day as a clock time; the inverse of the two pickers.
TDateTime dateTimeValue(const QDate& date, const QTime& time);
// The 14-digit "yyyymmddhhnnss" that parseStamp reads back to t (to the second).
std::string stampText(TDateTime t);

// A typed time of day, "hh:nn:ss" or "hh:nn" (the hours may have one
// digit; blanks around it are ignored), as an exact whole number of seconds;
// none for a blank position, hours above 23, minutes or seconds above 59.
std::optional<int> parseTimeOfDay(const QString& text);

inline double daysToSeconds(double days)
{
    return days * 86400;
}
inline double secondsToDays(double seconds)
{
    return seconds / 86400;
}

// The user's decimal separator, for formatFloat and formatPrintf.
std::string decimalSeparator();

// A stored decimal shown to the user: the first separator that is not the
// user's becomes the user's ("80.5" shows "80,5" in Spanish); the rest stays.
QString toLocaleDecimal(const QString& text);
// A decimal the user typed, as records store it: with a point whatever the
// locale, so the C-locale readers of the records read it whole.
std::string toStoredDecimal(const QString& text);

// Birth dates are stored as "dd/mm/yyyy" whatever the locale: a two-digit
// year or a month-first order would read back as another date elsewhere.
std::string storedDateText(const QDate& date);
// A stored date read as "dd/mm/yyyy", else in the locale's short date format
// (records of older installations); none when neither reads.
std::optional<QDate> readStoredDate(const QString& text);

}  // namespace displayformat
