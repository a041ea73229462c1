#pragma once
// The dates, times and numbers the windows show, in the user's locale. Numbers
// stored in files, options and records are written in the C locale instead
// (numbertext, formatPrintf with ".").

#include <QString>
#include <optional>
#include <string>

#include "platform/DateTime.h"

namespace displayformat {

// The locale's short date of the day t falls in.
QString shortDateText(TDateTime t);
// The short date and the time of day ("hh:nn:ss"), joined by one blank.
QString shortDateTimeText(TDateTime t);

// A 14-digit "yyyymmddhhnnss" text read as "%4d%2d%2d%2d%2d%2d" reads it;
// none when it does not hold six numbers making a valid date and time.
std::optional<TDateTime> parseStamp(const std::string& stamp);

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

}  // namespace displayformat
