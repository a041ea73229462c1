#pragma once
// Clock times as the recordings carry them: days since 1899-12-30 with the
// time of day as the fraction, and the texts the windows show of them.

#include <string>

using TDateTime = double;

struct CalendarDate {
    int year = 1899;
    int month = 12;
    int day = 30;
};

// "hh:nn:ss" of the time of day: the milliseconds of the day are
// |round(t × 86 400 000)| mod 86 400 000, so -1 s reads "00:00:01".
std::string timeOfDayText(TDateTime t);

// The proleptic Gregorian date of the day t falls in (the whole days of t,
// counted from 1899-12-30, truncated toward zero).
CalendarDate calendarDate(TDateTime t);
