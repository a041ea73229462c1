/*
 * Checks the computer's clock, the clock shared by the process and the compact date text made from
 * a reading. A reading from the system clock is turned back into seconds and must fall between two
 * calls to std::time. The last test puts its own clock in place of the shared one, moves it and
 * then puts the computer's clock back.
 */
#include "platform/LocalClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace local_clock_test {

namespace {

TEST(LocalClockTest, DateTimeTextIsFourteenZeroPaddedDigitsWithoutTheMilliseconds)
{
    struct Case {
        LocalTime time;
        const char* text;
    };
    const Case cases[] = {
        {{2026, 12, 13, 0, 55, 7, 999}, "20261213005507"},
        {{2027, 1, 2, 3, 4, 5, 0}, "20270102030405"},
        {{1999, 12, 31, 23, 59, 59, 500}, "19991231235959"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateTimeText(c.time), c.text);
}

TEST(LocalClockTest, TheSystemClockGivesTheComputersLocalTime)
{
    const std::time_t before = std::time(nullptr);
    const LocalTime now = SystemLocalClock().localNow();
    const std::time_t after = std::time(nullptr);
    std::tm local{};
    local.tm_year = now.year - 1900;
    local.tm_mon = now.month - 1;
    local.tm_mday = now.day;
    local.tm_hour = now.hour;
    local.tm_min = now.minute;
    local.tm_sec = now.second;
    // A negative value lets mktime work out whether daylight saving applies. With the zero left by
    // the initializer, a summer reading would come out an hour off.
    local.tm_isdst = -1;
    const std::time_t read = std::mktime(&local);
    EXPECT_GE(read, before - 1);
    EXPECT_LE(read, after + 1);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond < 1000);
}

TEST(LocalClockTest, TheProcessClockIsTheComputersUntilATestFixesIt)
{
    const LocalTime fixed{2026, 3, 4, 10, 20, 30, 0};
    SettableLocalClock clock(fixed);
    EXPECT_NE(dateTimeText(localClock().localNow()), dateTimeText(fixed));

    setLocalClock(&clock);
    EXPECT_EQ(dateTimeText(localClock().localNow()), "20260304102030");
    clock.set({2026, 3, 4, 10, 21, 0, 0});
    EXPECT_EQ(dateTimeText(localClock().localNow()), "20260304102100");

    // The process clock refers to the local object, as the set() above shows, so it must be put
    // back before that object is destroyed.
    setLocalClock(nullptr);
    EXPECT_GE(localClock().localNow().year, 2024);
    EXPECT_NE(dateTimeText(localClock().localNow()), "20260304102100");
}

}  // namespace

}  // namespace local_clock_test
