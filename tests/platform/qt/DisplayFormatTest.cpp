// The dates and day fractions the windows show.

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"

namespace display_format_test {

using namespace displayformat;

// A stamp runs year, month, day, hour, minute and second together, and its value counts days from
// 30 December 1899 with the time as a fraction. 5 March 2024 is day 45356, and 09:05:03 adds 32703
// / 86400. The six numbers must name a real date and time, or no value comes back.
TEST(DisplayFormatTest, FourteenDigitStampsAreReadAsScanfReadsThem)
{
    struct Case {
        const char* stamp;
        std::optional<TDateTime> expected;
    };
    // For 29 December 1899 at 06:00 the quarter day is taken off day -1, giving -1.25 and not
    // -0.75.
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
        // Stops the test on a mismatch, so below this line both optionals hold a value or neither
        // does, and reading c.expected is defined.
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.stamp;
        if (value) {
            // A second is about 1.16e-5 of a day, so the tolerance lets rounding through but not
            // an error of a whole second.
            EXPECT_NEAR(*value, *c.expected, 1e-9) << c.stamp;
        }
    }
}

// Dates follow the interface's language, in the user's country's ways when the user's locale speaks it; the
// decimal separator stays the user's.
TEST(DisplayFormatTest, DatesFollowTheInterfacesLanguageAndNumbersTheUsersLocale)
{
    // A default-built QLocale copies the current default locale. It is put back at the end because
    // the default belongs to the whole process and would reach later tests.
    const QLocale previous;
    const QLocale spain(QLocale::Spanish, QLocale::Spain);
    const QLocale america(QLocale::English, QLocale::UnitedStates);
    const QLocale britain(QLocale::English, QLocale::UnitedKingdom);
    struct Case {
        QLocale user;
        const char* language;
        QLocale dates;
        const char* separator;
    };
    // A Spanish user with an English interface sees American dates but keeps the comma. A British
    // user keeps British dates in English, and gets those of Spain in a Spanish interface.
    const Case cases[] = {
        {spain, "es", spain, ","},     {spain, "en", america, ","},        {america, "es", spain, "."},
        {britain, "en", britain, "."}, {QLocale::c(), "en", america, "."}, {britain, "es", spain, "."},
    };
    const TDateTime t = *parseStamp("20240305090503");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.name().toStdString() + " " + c.language);
        QLocale::setDefault(c.user);
        applicationTranslator().setLanguage(c.language);
        // The expected date comes from QLocale itself, so the test does not depend on one Qt
        // release's short date pattern.
        EXPECT_EQ(shortDateText(t).toStdString(),
                  c.dates.toString(QDate(2024, 3, 5), QLocale::ShortFormat).toStdString());
        EXPECT_EQ(shortDateTimeText(t), shortDateText(t) + " 09:05:03");
        EXPECT_EQ(decimalSeparator(), c.separator);
    }
    QLocale::setDefault(previous);
}

TEST(DisplayFormatTest, DayFractionsAndSecondsConvertBothWays)
{
    EXPECT_DOUBLE_EQ(daysToSeconds(0.5), 43200);
    EXPECT_DOUBLE_EQ(secondsToDays(43200), 0.5);
    EXPECT_DOUBLE_EQ(daysToSeconds(secondsToDays(12.5)), 12.5);
}

TEST(DisplayFormatTest, StampsAreWrittenAsTheyAreReadBack)
{
    // Most seconds have no exact binary day fraction, so the writer must land on the whole second
    // again. 1 January 1900 is day 2, just past day zero.
    for (const char* stamp : {"20240305090503", "18991230000000", "20240229235959", "19000101000000"})
        EXPECT_EQ(stampText(*parseStamp(stamp)), stamp);
    EXPECT_EQ(stampText(dateTimeValue(QDate(2020, 6, 15), QTime(7, 8, 9))), "20200615070809");
}

TEST(DisplayFormatTest, DecimalsShowWithTheUserSeparatorAndAreStoredWithAPoint)
{
    const QLocale previous;
    struct Case {
        QLocale locale;
        const char* stored;
        const char* shown;
    };
    // A stored text may already hold a comma, which becomes the locale's separator just as a point
    // does.
    const Case cases[] = {
        {QLocale(QLocale::Spanish, QLocale::Spain), "80.5", "80,5"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "80,5", "80,5"},
        {QLocale(QLocale::Spanish, QLocale::Spain), "1.2.3", "1,2.3"},  // the first only
        {QLocale::c(), "80,5", "80.5"},
        {QLocale::c(), "80", "80"},
        {QLocale::c(), "", ""},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(toLocaleDecimal(c.stored), c.shown) << c.stored;
    }
    // Under this locale the comma is what turns back into a point; a trailing zero, as in 1,80, is
    // kept.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    EXPECT_EQ(toStoredDecimal("80,5"), "80.5");
    EXPECT_EQ(toStoredDecimal("1,80"), "1.80");
    EXPECT_EQ(toStoredDecimal("75"), "75");
    QLocale::setDefault(previous);
}

// A birth date must read back as the same day on any workstation: a two-digit
// year turns 2005 into 1905, a month-first locale swaps day and month.
TEST(DisplayFormatTest, BirthDatesAreStoredDayFirstWithFourDigitsAndReadBackEverywhere)
{
    const QLocale previous;
    EXPECT_EQ(storedDateText(QDate(2005, 6, 15)), "15/06/2005");
    EXPECT_EQ(storedDateText(QDate(1900, 1, 1)), "01/01/1900");
    struct Case {
        QLocale locale;
        const char* stored;
        std::optional<QDate> expected;
    };
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The day-first form holds in the American locale too. 6/15/70 cannot be day first, as there
    // is no month 15, so there it is read in the locale's own order, and as 1970 rather than 2070.
    const Case cases[] = {
        {spanish, "15/06/2005", QDate(2005, 6, 15)},
        {english, "15/06/2005", QDate(2005, 6, 15)},
        {spanish, "15/06/1970", QDate(1970, 6, 15)},
        {spanish, "29/02/2024", QDate(2024, 2, 29)},
        {spanish, "01/01/1900", QDate(1900, 1, 1)},
        {english, "6/15/70", QDate(1970, 6, 15)},  // an older record in the locale's own short date
        {spanish, "6/15/70", std::nullopt},        // no fifteenth month
        {spanish, "29/02/2023", std::nullopt},
        {spanish, "abc", std::nullopt},
        {spanish, "", std::nullopt},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(readStoredDate(c.stored), c.expected) << c.stored << " " << c.locale.name().toStdString();
    }
    QLocale::setDefault(spanish);
    const QDate birth(2005, 6, 15);
    QLocale::setDefault(english);
    EXPECT_EQ(readStoredDate(QString::fromStdString(storedDateText(birth))), birth);
    QLocale::setDefault(previous);
}

TEST(DisplayFormatTest, TypedTimesOfDayAreReadAsExactSeconds)
{
    struct Case {
        const char* text;
        std::optional<int> seconds;
    };
    // The hour may have one digit or a leading blank, minutes and seconds need two, and the
    // seconds may be left out: 1:02:03 is 3600 + 120 + 3 = 3723. The last case uses Arabic-Indic
    // digits, which are refused although Unicode counts them as digits.
    const Case cases[] = {
        {"00:05", 300},
        {"01:00", 3600},
        {"23:59", 86340},
        {" 9:05", 32700},
        {"00:05:30", 330},
        {"23:59:59", 86399},
        {"00:00:00", 0},
        {"1:02:03", 3723},
        // What a mask leaves blank, or what no clock shows.
        {"2_:__:__", std::nullopt},
        {"  :  ", std::nullopt},
        {"", std::nullopt},
        {"25:00", std::nullopt},
        {"24:00:00", std::nullopt},
        {"00:75", std::nullopt},
        {"00:00:60", std::nullopt},
        {"00:5", std::nullopt},
        {"0 :05", std::nullopt},
        {"-1:00", std::nullopt},
        {"+1:00", std::nullopt},
        {"00:05:30:00", std::nullopt},
        {"0005", std::nullopt},
        {"001:00", std::nullopt},
        {"٠١:٠٠", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<int> seconds = parseTimeOfDay(QString::fromUtf8(c.text));
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
}

TEST(DisplayFormatTest, ATimeShownFromSecondsReadsBackToTheSameSeconds)
{
    // 45296 is 12:34:56. Dividing by 86400 and multiplying back can leave a small rounding error,
    // and a text cut down rather than rounded could come out a second early.
    for (int seconds : {0, 1, 59, 330, 3599, 45296, 86399}) {
        const QString shown = QString::fromStdString(timeOfDayText(secondsToDays(seconds)));
        EXPECT_EQ(parseTimeOfDay(shown), seconds) << shown.toStdString();
    }
}

}  // namespace display_format_test
