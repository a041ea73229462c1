// The study data dialog's arithmetic and memo rules, by tables.

#include "ui/dialogs/StudyDataRules.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace study_data_rules_test {

// 170 is the case that tells the rounding apart: its 85 percent is 144.5, which must give 145,
// where truncation or rounding half to even would give 144.
TEST(StudyDataRulesTest, TheTrainingZoneIsTheBaseLessTheAgeAndEightyFivePercentRoundedHalfUp)
{
    struct Case {
        int base;
        int age;
        int max;
        int subMax;
    };
    // The last two cases expect plain arithmetic without clamping: 220 less 221 is -1, and 85
    // percent of that, -0.85, rounds to -1.
    const Case cases[] = {
        {210, 50, 160, 136}, {220, 40, 180, 153}, {220, 0, 220, 187}, {220, 50, 170, 145},  // 144.5
        {220, 30, 190, 162},                                                                // 161.5
        {220, 10, 210, 179},                                                                // 178.5
        {210, 210, 0, 0},    {220, 221, -1, -1},  // below 1: validation refuses them
    };
    for (const Case& c : cases) {
        const TrainingZone zone = trainingZone(c.base, c.age);
        EXPECT_EQ(zone.max, c.max) << c.base << " " << c.age;
        EXPECT_EQ(zone.subMax, c.subMax) << c.base << " " << c.age;
    }
}

// The cases of 30 May and 1 July check that month and day are compared together. By the day alone,
// 30 May would already count the birthday of 15 June and 1 July would not. Someone born on 29
// February turns a year older on 1 March in a common year, and an invalid date on either side
// gives 0.
TEST(StudyDataRulesTest, TheAgeCountsWholeYearsUpToTheRecordDate)
{
    struct Case {
        QDate birth;
        QDate record;
        int age;
    };
    const Case cases[] = {
        {QDate(1970, 6, 15), QDate(2020, 6, 14), 49},
        {QDate(1970, 6, 15), QDate(2020, 6, 15), 50},
        {QDate(1970, 6, 15), QDate(2020, 5, 30), 49},
        {QDate(1970, 6, 15), QDate(2020, 7, 1), 50},
        {QDate(2000, 2, 29), QDate(2021, 2, 28), 20},
        {QDate(2000, 2, 29), QDate(2021, 3, 1), 21},
        {QDate(1900, 1, 1), QDate(2024, 3, 5), 124},
        {QDate(2030, 1, 1), QDate(2024, 3, 5), -6},  // a birth date in the future
        {QDate(), QDate(2024, 3, 5), 0},
        {QDate(1970, 6, 15), QDate(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ageAtRecordDate(c.birth, c.record), c.age)
            << c.birth.toString().toStdString() << " " << c.record.toString().toStdString();
}

// A typed birth date is the date it says or none: never a date made of some of its parts.
TEST(StudyDataRulesTest, ABirthDateReadsWholeInTheShownFormOrInDigitsInItsOrder)
{
    // readBirthDate is given no locale, so the cases set the default one. A default-constructed
    // QLocale copies the current default, which is kept here to be put back at the end.
    const QLocale previous;
    struct Case {
        QLocale locale;
        const char* shownFormat;
        const char* typed;
        QDate read;  // invalid: none
    };
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    // Digits follow the day and month order of the shown form, or go year first, with other
    // separators accepted. So 3/12/1961 is 12 March under M/d/yyyy, while 12/13/1961 under
    // d/M/yyyy is refused rather than swapped. Years need four digits, and 1/1/1900 is the first
    // day shown to be accepted.
    const Case cases[] = {
        {QLocale::c(), "d MMM yyyy", "12 Mar 1961", QDate(1961, 3, 12)},
        {QLocale::c(), "d MMM yyyy", "  12  MAR 1961 ", QDate(1961, 3, 12)},
        {QLocale::c(), "d MMM yyyy", "12.3.1961", QDate(1961, 3, 12)},
        {QLocale::c(), "d MMM yyyy", "1961/3/12", QDate(1961, 3, 12)},
        {QLocale::c(), "d MMM yyyy", "12 Mar 61", QDate()},
        {QLocale::c(), "d MMM yyyy", "12 Mar", QDate()},
        {spanish, "d/M/yyyy", "12 mar 1961", QDate()},  // the shown form has no month names
        {spanish, "d/M/yyyy", "12/3/1961", QDate(1961, 3, 12)},
        {spanish, "d/M/yyyy", "29/2/2000", QDate(2000, 2, 29)},
        {spanish, "d/M/yyyy", "29/2/2001", QDate()},
        {spanish, "d/M/yyyy", "31/12/1899", QDate()},
        {spanish, "d/M/yyyy", "1/1/1900", QDate(1900, 1, 1)},
        {spanish, "d/M/yyyy", "12/3/61", QDate()},
        {spanish, "d/M/yyyy", "12/13/1961", QDate()},
        {spanish, "d/M/yyyy", "", QDate()},
        {spanish, "d/M/yyyy", "abc", QDate()},
        {QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy", "3/12/1961", QDate(1961, 3, 12)},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale);
        const std::optional<QDate> read = readBirthDate(c.typed, c.shownFormat);
        // An empty answer becomes an invalid QDate, which equals the invalid date in the table, so
        // one comparison serves both outcomes.
        EXPECT_EQ(read.value_or(QDate()), c.read) << c.typed << " " << c.shownFormat;
    }
    // The default locale belongs to the whole process. A failing EXPECT does not leave the
    // function, so this line is still reached; an ASSERT in the loop could skip it.
    QLocale::setDefault(previous);
}

// The first lineBreaks breaks stay as they were typed, \r\n included, and a later run of breaks
// becomes one blank. No blank is added where one already stands before the break, nor at the start
// or end of the text.
TEST(StudyDataRulesTest, MemoLinesKeepTheAllowedBreaksAndABlankWhereWordsWouldMeet)
{
    struct Case {
        const char* text;
        int lineBreaks;
        const char* kept;
    };
    const Case cases[] = {
        {"Dolor precordial\nControl ergométrico", 0, "Dolor precordial Control ergométrico"},
        {"Dolor precordial\r\nControl ergométrico", 0, "Dolor precordial Control ergométrico"},
        {"Dolor precordial \nControl", 0, "Dolor precordial Control"},
        {"uno\n\n\ndos", 0, "uno dos"},
        {"\nuno\n", 0, "uno"},
        {"uno\ndos\ntres", 1, "uno\ndos tres"},
        {"uno\r\ndos\r\ntres\r\ncuatro", 1, "uno\r\ndos tres cuatro"},
        {"uno\ndos", 1, "uno\ndos"},
        {"", 0, ""},
        {"sin cortes", 0, "sin cortes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(limitMemoLines(QString::fromUtf8(c.text), c.lineBreaks).toStdString(), c.kept) << c.text;
}

}  // namespace study_data_rules_test
