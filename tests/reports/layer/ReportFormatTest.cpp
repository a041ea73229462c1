// Numbers and dates as the reports print them: the user's decimal separator
// for every number of a page, and day fractions by the report's tokens.

#include <gtest/gtest.h>

#include <QLocale>

#include "reports/layer/ReportFormat.h"

namespace report_format_test {

namespace {

// The formatter reads the default locale at each call, not when it is built: in the first test the
// same format object gives "0,75" and, once the default changes, "0.75". SetUp therefore sets
// Spanish before each test, and TearDown puts the system's locale back for the tests that follow.
class ReportFormatTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    ReportFormat format;
};

TEST_F(ReportFormatTest, NumbersTakeTheUsersDecimalSeparator)
{
    // A tie goes away from zero: 0.25 gives "0,3", where rounding half to even would give "0,2".
    EXPECT_EQ(format.number(0.25, "0.0"), "0,3");
    // A negative value that rounds to zero loses its sign, so -0.04 does not print as "-0,0".
    EXPECT_EQ(format.number(-0.04, "0.0"), "0,0");
    EXPECT_EQ(format.number(79.5, "0 'bpm'"), "80 bpm");
    EXPECT_EQ(format.number(0.75, "0.00"), "0,75");
    EXPECT_EQ(format.printf("%5.2f", 3.14159), " 3,14");
    EXPECT_EQ(format.printf("%2.2i:%2.2i", 4, 7), "04:07");
    EXPECT_EQ(format.printf("%i/%i mmHg", 130, 80), "130/80 mmHg");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(format.number(0.75, "0.00"), "0.75");
}

TEST_F(ReportFormatTest, DayFractionsAreRoundedToTheMillisecondBeforeTheyAreSplit)
{
    // The whole part of t counts days and its fraction is the time of day: 46086 + 0.5 is noon of
    // 05/03/2026.
    struct Case {
        double t;
        const char* format;
        const char* expected;
    };
    const double second = 1 / 86400.0;
    const Case cases[] = {
        {46086 + 0.5, "dd/mm/yyyy hh:nn:ss", "05/03/2026 12:00:00"},
        {46086 + 3661 * second - 0.0004 * second, "hh:nn:ss", "01:01:01"},  // 0.4 ms short rounds up
        {46086 + 59.9996 * second, "nn:ss", "01:00"},
        {46086 + (23 * 3600 + 59 * 60 + 59) * second, "hh:nn", "23:59"},
        {0, "hh:nn:ss", "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format.dateTime(c.t, c.format), c.expected) << c.format;
}

}  // namespace

}  // namespace report_format_test
