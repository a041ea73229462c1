/*
 * Reads the computer's clock as local time and writes a time as digits. localClock() answers the
 * clock last given to setLocalClock, which is not owned here, or the computer's while that pointer
 * is null.
 */
#include "platform/LocalClock.h"

#include <cstdio>
#include <ctime>

std::string dateTimeText(const LocalTime& time)
{
    // Room for any int in every field: an odd time gives a longer text, never a cut one.
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

LocalTime SystemLocalClock::localNow() const
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    LocalTime t;
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 is January 2024.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // Cut, not rounded, so 999,999,999 ns stays 999 and never reaches 1000.
    t.millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return t;
}

namespace {
const LocalClock* currentClock = nullptr;
}

const LocalClock& localClock()
{
    static const SystemLocalClock system;
    return currentClock ? *currentClock : system;
}

void setLocalClock(const LocalClock* clock)
{
    currentClock = clock;
}
