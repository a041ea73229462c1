// The dates and day fractions the windows show.

#include <gtest/gtest.h>

#include <QLocale>

#include "ui/common/DisplayFormat.h"

using namespace displayformat;

TEST(DisplayFormatTest, FourteenDigitStampsAreReadAsScanfReadsThem)
{
    struct Case {
        const char* stamp;
        std::optional<TDateTime> expected;
    };
    // Days count from 30 December 1899, which makes 5 March 2024 day 45356; the time is added as
    // seconds over 86400.
    const Case cases[] = {
        {"20240305090503", 45356 + (9 * 3600 + 5 * 60 + 3) / 86400.0},
        {"18991230000000", 0.0},
        {"18991229060000", -1.25},  // before day zero the time counts away from it
        {"20240229235959", 45351 + 86399 / 86400.0},
        {"2024030509", std::nullopt},      // fewer than six numbers
        {"20230229000000", std::nullopt},  // no 29 February in 2023
        {"20241301000000", std::nullopt},
        {"20240305246000", std::nullopt},
        {"2024030509050", 45356 + (9 * 3600 + 5 * 60) / 86400.0},  // "%2d" takes the one digit left
        {"", std::nullopt},
        {"abcd0305090503", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TDateTime> value = parseStamp(c.stamp);
        // Stops here on a mismatch, so the comparison below never dereferences an empty expected
        // value.
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.stamp;
        if (value) {
            // 1e-9 of a day is 0.0000864 s, far finer than the whole seconds of a stamp.
            EXPECT_NEAR(*value, *c.expected, 1e-9) << c.stamp;
        }
    }
}

TEST(DisplayFormatTest, DatesFollowTheUserLocale)
{
    // A default-constructed QLocale copies the default in force, which the last line puts back for
    // the other tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const TDateTime t = *parseStamp("20240305090503");
    // Compared with Qt's own short form rather than a fixed text, because Qt's locale data decides
    // its digits and order.
    EXPECT_EQ(shortDateText(t), QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat));
    EXPECT_EQ(shortDateTimeText(t), shortDateText(t) + " 09:05:03");
    EXPECT_EQ(decimalSeparator(), ",");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(decimalSeparator(), ".");
    QLocale::setDefault(previous);
}

TEST(DisplayFormatTest, DayFractionsAndSecondsConvertBothWays)
{
    EXPECT_DOUBLE_EQ(daysToSeconds(0.5), 43200);
    EXPECT_DOUBLE_EQ(secondsToDays(43200), 0.5);
    // 12.5 s is about 0.000145 of a day, and must come back as 12.5 but for the last bits.
    EXPECT_DOUBLE_EQ(daysToSeconds(secondsToDays(12.5)), 12.5);
}
