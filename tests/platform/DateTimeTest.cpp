/*
 * Checks the two readings of a TDateTime, a count of days whose fraction is the time of day:
 * timeOfDayText for the clock and calendarDate for the date.
 */
#include "platform/DateTime.h"

#include <gtest/gtest.h>

namespace date_time_test {

namespace {

TEST(DateTimeTest, TimeOfDayTextCountsTheMillisecondsOfTheDay)
{
    struct Case {
        TDateTime t;
        const char* expected;
    };
    // Rounding is to the millisecond: 59.9996 s becomes 60000 ms, "00:01:00", and a value just
    // short of a full day wraps to "00:00:00". A negative fraction counts by its size.
    for (const Case c : {Case{90.0 / 86400, "00:01:30"},
                         {-1.0 / 86400, "00:00:01"},
                         {45000.0 + (10 * 3600 + 20 * 60 + 37) / 86400.0, "10:20:37"},
                         {0.9999999999, "00:00:00"},
                         {1.5, "12:00:00"},
                         {(59.9996) / 86400, "00:01:00"}})
        EXPECT_EQ(timeOfDayText(c.t), c.expected) << c.t;
}

TEST(DateTimeTest, CalendarDateCountsDaysFromTheEndOf1899)
{
    struct Case {
        TDateTime t;
        int year, month, day;
    };
    // Day 60 is 28 February and day 61 is 1 March, as 1900 had no leap day.
    for (const Case c : {Case{0, 1899, 12, 30},
                         {2, 1900, 1, 1},
                         {36526.75, 2000, 1, 1},
                         {46097.2, 2026, 3, 16},
                         {60, 1900, 2, 28},
                         {61, 1900, 3, 1},
                         {-1, 1899, 12, 29}}) {
        const CalendarDate date = calendarDate(c.t);
        EXPECT_EQ(date.year, c.year) << c.t;
        EXPECT_EQ(date.month, c.month) << c.t;
        EXPECT_EQ(date.day, c.day) << c.t;
    }
}

}  // namespace

}  // namespace date_time_test
