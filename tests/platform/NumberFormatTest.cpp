/*
 * Checks two ways of writing numbers with a chosen decimal separator: picture patterns made of 0
 * and #, and printf formats. The caller passes the separator with each call, and the last test
 * shows that a process locale with a decimal comma does not override it.
 */
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include "support/CommaLocale.h"

namespace number_format_test {

namespace {

using numberformat::formatFloat;
using numberformat::formatPrintf;

TEST(NumberFormatTest, FormatFloatFollowsThePatternsOfTheWindows)
{
    struct Case {
        double value;
        const char* pattern;
        const char* separator;
        const char* expected;
    };
    for (const Case c : {Case{0.25, "0.0", ".", "0.3"},
                         {-0.25, "0.0", ".", "-0.3"},
                         {-0.04, "0.0", ".", "0.0"},
                         {0.8, " RR 0.00", ".", " RR 0.80"},
                         {1.234, " RR 0.00", ",", " RR 1,23"},
                         {2500, "0.00", ",", "2500,00"},
                         {1234567.4, "0", ".", "1234567"},
                         {72.5, "0 'bpm'", ".", "73 bpm"},
                         {72.5, "0 \"lpm\"", ".", "73 lpm"},
                         {1.5, "#.##", ".", "1.5"},
                         {0.5, "#.00", ".", ".50"},
                         {3, "0.#", ",", "3"},
                         {7, "000", ".", "007"},
                         {0.0, "0.00", ",", "0,00"}})
        EXPECT_EQ(formatFloat(c.value, c.pattern, c.separator), c.expected) << c.value << " " << c.pattern;
}

TEST(NumberFormatTest, FormatPrintfGivesOnlyConvertedNumbersTheSeparator)
{
    EXPECT_EQ(formatPrintf(",", "RR=%.2f", 0.856), "RR=0,86");
    // The period in "mm. v." belongs to the format and stays, while the one in the number becomes
    // a comma. 1.25 is an exact tie and goes to the even digit, 1.2, as printf does.
    EXPECT_EQ(formatPrintf(",", "%+0.1f mm. v.%d", 1.25, 2), "+1,2 mm. v.2");
    EXPECT_EQ(formatPrintf(".", "%2.2i:%2.2i:%2.2i", 10, 2, 5), "10:02:05");
    EXPECT_EQ(formatPrintf(",", "%s %ld%% %e", "x", 7L, 1500.0), "x 7% 1,500000e+03");
}

using NumberFormatInCommaLocaleTest = CommaLocaleTest;

TEST_F(NumberFormatInCommaLocaleTest, TheProcessLocaleNeverChoosesTheSeparator)
{
    EXPECT_EQ(formatPrintf(".", "%.1f", 2.5), "2.5");
    EXPECT_EQ(formatFloat(2.5, "0.0", "."), "2.5");
}

}  // namespace

}  // namespace number_format_test
