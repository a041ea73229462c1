// The list of studies both study dialogs show: its rows, its search and its
// sort orders, on the real database.

#include "ui/dialogs/StudyList.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <map>
#include <random>

#include "platform/qt/DisplayFormat.h"
#include "ui/dialogs/StudyFolder.h"

namespace study_list_test {

namespace {

// Counts what a fill asks of the patient list.
class CountingDatabase : public TVclErgoDatabase {
public:
    // The real lookup still runs, so the rows are filled as usual while the calls are counted.
    bool findPatient(int patientId, Ergo::PatientData& out) override
    {
        ++finds;
        return TVclErgoDatabase::findPatient(patientId, out);
    }
    // A walk through the patient list begins with this call, so counting it counts walks, however
    // many patients follow.
    bool getFirstPatient(Ergo::PatientData& out) override
    {
        ++walks;
        return TVclErgoDatabase::getFirstPatient(out);
    }
    int finds = 0;
    int walks = 0;
};

// The tests address columns by their position here: 0 is the number, 3 the date and 4 the type.
// Reordering this list breaks them.
const std::vector<StudyColumn> kOpenStudyColumns{StudyColumn::number, StudyColumn::surname, StudyColumn::name,
                                                 StudyColumn::date,   StudyColumn::type,    StudyColumn::state};

class StudyListTest : public StudyFolder {
protected:
    // Reads the numbers from top to bottom as displayed, which needs the number to be in column 0.
    std::vector<int> shownOrder(const StudyList& list) const
    {
        std::vector<int> ids;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            ids.push_back(list.topLevelItem(i)->text(0).toInt());
        return ids;
    }
};

// Builds a row without a database, for testing the order alone. A stamp that cannot be parsed
// leaves the date empty, as in a row read from storage.
StudyRow row(int id, const char* surname, const char* stamp)
{
    StudyRow row;
    row.id = id;
    row.surname = surname;
    row.studyDateTime = stamp;
    row.date = displayformat::parseStamp(stamp);
    return row;
}

}  // namespace

// The rows are compared by index, so this also fixes that studyRows answers them in the order the
// studies were added.
TEST_F(StudyListTest, ARowShowsTheStudysPatientDateTypeAndState)
{
    const int acquired = addStudy("Ana", "Peña", "20240305090503", TErgoStudy::ACQUIRED_STUDY, "ERGOMETER");
    const int processed = addStudy("Luis", "Ortiz", "20231124174000");
    const int fresh = addStudy("Eva", "Sosa", "20230101000000", TErgoStudy::NEW_STUDY);
    // Month 13 and day 40 make the stamp unreadable, and the state is a value for which the column
    // has no text.
    const int undated = addStudy("Juan", "Gil", "20231340000000", TErgoStudy::NEW_STUDY + 7);
    // The study's number serves as its patient's number too. The lookup confirms that such a
    // patient exists before it is deleted, so the row really loses its patient.
    Ergo::PatientData gone;
    ASSERT_TRUE(database->findPatient(undated, gone));
    database->deletePatient(undated);

    // The last argument is the text shown in place of a missing patient's surname and name.
    const std::vector<StudyRow> rows = studyRows(*database, "", "--");
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        int id;
        const char* surname;
        const char* name;
        const char* stamp;
        const char* type;
        const char* state;
    };
    const Expected expected[] = {
        {acquired, "Peña", "Ana", "20240305090503", "Ergómetro", "Adquirido"},
        {processed, "Ortiz", "Luis", "20231124174000", "Cinta", "Procesado"},
        {fresh, "Sosa", "Eva", "20230101000000", "Cinta", ""},
        {undated, "--", "--", "20231340000000", "Cinta", ""},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(rows[i].id, expected[i].id);
        EXPECT_EQ(rows[i].surname, QString(expected[i].surname));
        EXPECT_EQ(rows[i].name, QString(expected[i].name));
        EXPECT_EQ(rows[i].studyDateTime, expected[i].stamp);
        EXPECT_EQ(rows[i].typeText, QString(expected[i].type));
        EXPECT_EQ(rows[i].stateText, QString(expected[i].state));
    }
    // The expected text comes from the program's own formatter, so the next check fixes the time
    // part separately, with its seconds.
    EXPECT_EQ(rows[0].dateText, displayformat::shortDateTimeText(*displayformat::parseStamp("20240305090503")));
    EXPECT_TRUE(rows[0].dateText.endsWith(" 09:05:03")) << rows[0].dateText.toStdString();
    // An unreadable stamp gives neither a date nor a text, though the row keeps the stamp itself,
    // as the loop above checked.
    EXPECT_FALSE(rows[3].date.has_value());
    EXPECT_TRUE(rows[3].dateText.isEmpty());

    // The open-study dialog leaves a missing patient's cells empty; the states and types come in the user's language.
    EXPECT_TRUE(studyRows(*database, "", "")[3].surname.isEmpty());
    // The texts are made when the rows are built, so a new call picks up the new language.
    // DataHome sets Spanish again when the fixture is destroyed.
    applicationTranslator().setLanguage("en");
    EXPECT_EQ(studyRows(*database, "", "")[0].stateText, "Acquired");
    EXPECT_EQ(studyRows(*database, "", "")[1].stateText, "Processed");
    EXPECT_EQ(studyRows(*database, "", "")[0].typeText, "Ergometer");
    EXPECT_EQ(studyRows(*database, "", "")[1].typeText, "Treadmill");
}

// Every type the program stores reads whole in its column, in either language, in a list made in the other one;
// a type it never stores is shown as it was stored.
TEST_F(StudyListTest, EveryProtocolTypeReadsWholeInItsColumnInEitherLanguage)
{
    struct Case {
        const char* stored;
        const char* spanish;
        const char* english;
    };
    const Case cases[] = {{"TREADMILL", "Cinta", "Treadmill"},
                          {"ERGOMETER", "Ergómetro", "Ergometer"},
                          {"ECG", "ECG", "ECG"},
                          {"GENERIC", "Genérico", "Generic"},
                          {"Remo", "Remo", "Remo"}};
    // Maps study numbers to cases, so the check does not depend on the order of the rows. The
    // pointers stay valid because the array outlives the map.
    std::map<int, const Case*> byNumber;
    for (const Case& c : cases)
        byNumber[addStudy("Ana", "Peña", "20240305090503", TErgoStudy::PROCESSED_STUDY, c.stored)] = &c;
    // The list is built while the language is Spanish and is first filled in English, so headings
    // or widths settled at construction would not be enough.
    StudyList list(nullptr, kOpenStudyColumns, "");
    list.resize(1280, 400);
    const int typeColumn = 4;
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        applicationTranslator().setLanguage(language);
        list.fill("");
        ASSERT_EQ(list.topLevelItemCount(), 5);
        // Qt's item views pad a cell's text on both sides by the focus frame margin plus one
        // pixel. With a margin of 2, that takes 2 * (2 + 1) = 6 pixels from the column's width.
        const int margin = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
        const int room = list.columnWidth(typeColumn) - margin;
        for (int row = 0; row < 5; ++row) {
            const QString shown = list.topLevelItem(row)->text(typeColumn);
            const Case& expected = *byNumber.at(list.topLevelItem(row)->text(0).toInt());
            EXPECT_EQ(shown, QString::fromUtf8(language == std::string("es") ? expected.spanish : expected.english));
            // elidedText returns the text unchanged when it fits, so equality means that no
            // ellipsis would be drawn.
            EXPECT_EQ(list.fontMetrics().elidedText(shown, Qt::ElideRight, room), shown);
        }
    }
}

// The date column reads as the interface's language writes dates, not as the desktop's locale does: an English
// window on a Spanish desktop and a Spanish one on an American desktop.
TEST_F(StudyListTest, TheDateColumnFollowsTheInterfacesLanguageNotTheDesktops)
{
    addStudy("Ana", "Peña", "20240305090503");
    const QLocale previous;
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // Sets the desktop's locale and the interface's language independently, then builds the rows
    // anew, since the date text is made at that moment.
    const auto shownOn = [&](const QLocale& desktop, const char* language) {
        QLocale::setDefault(desktop);
        applicationTranslator().setLanguage(language);
        return studyRows(*database, "", "")[0].dateText.toStdString();
    };
    // Only the date is written by the locale; the time is expected in the same 24-hour form for
    // both languages.
    const auto writtenIn = [](const QLocale& locale) {
        return locale.toString(QDate(2024, 3, 5), QLocale::ShortFormat).toStdString() + " 09:05:03";
    };
    // In both checks the two settings disagree. American dates put the month first and Spanish
    // ones the day, so 5 March would come out differently if the desktop's locale were followed.
    EXPECT_EQ(shownOn(spanish, "en"), writtenIn(american));
    EXPECT_EQ(shownOn(american, "es"), writtenIn(spanish));
    QLocale::setDefault(previous);
}

TEST_F(StudyListTest, TheSearchFindsSurnamesAndNamesWhateverTheCaseAccentsAndBlanksAround)
{
    const int angel = addStudy("Ángel", "ÁLVAREZ", "20240101100000");
    const int maria = addStudy("María José", "de la Peña", "20240102100000");
    const int pedro = addStudy("Pedro", "Álvarez", "20240103100000");
    struct Case {
        const char* filter;
        std::vector<int> found;
    };
    // The filter is trimmed at its ends and matched anywhere inside a surname or a name, with its
    // inner blanks kept. Case is ignored for accented letters too, but the accents themselves
    // count: "alvarez" finds nobody, while "ÁLVAREZ" finds both.
    const Case cases[] = {
        {"", {angel, maria, pedro}},
        {"   ", {angel, maria, pedro}},
        {"ángel", {angel}},
        {"  ÁNGEL ", {angel}},
        {"álvarez", {angel, pedro}},
        {"ÁLVAREZ", {angel, pedro}},
        {"alvarez", {}},
        {"PEÑA", {maria}},
        {"maría j", {maria}},
        {"la pe", {maria}},
        {"ro", {pedro}},
        {"x", {}},
    };
    for (const Case& c : cases) {
        std::vector<int> found;
        for (const StudyRow& row : studyRows(*database, QString::fromUtf8(c.filter), "--"))
            found.push_back(row.id);
        EXPECT_EQ(found, c.found) << "'" << c.filter << "'";
    }
}

TEST_F(StudyListTest, AFillWalksThePatientListOnceAndLooksUpNoPatientPerRow)
{
    // The fixture's database gives way to a counting one on the same data folder. Moving the
    // unique_ptr hands over ownership and leaves the object where it is, so db stays valid, and
    // ergoDatabase must be pointed at the new object.
    database.reset();
    auto counting = std::make_unique<CountingDatabase>();
    CountingDatabase& db = *counting;
    database = std::move(counting);
    ergoDatabase = database.get();
    for (int i = 0; i < 20; ++i)
        addStudy("N", "S", "20240101100000");
    // Adding the studies may itself use the patient list, so the counts start again just before
    // the fill that is measured.
    db.finds = db.walks = 0;

    EXPECT_EQ(studyRows(db, "", "--").size(), 20u);
    EXPECT_EQ(db.walks, 1);
    EXPECT_EQ(db.finds, 0);
}

// A click on the column already sorted by flips the direction, and a click on another column
// carries the direction over. Direction 1 puts the highest number and the latest date first, but
// texts in alphabetical order.
TEST_F(StudyListTest, HeaderClicksSortByNumberDateAndTextsAndKeepTheirDirection)
{
    const int a = addStudy("Zoe", "bravo", "20240305090503");
    const int b = addStudy("ana", "Alfa", "20230101080000");
    const int c = addStudy("Luis", "charlie", "20240305090503");
    const int d = addStudy("Eva", "Delta", "2024xx05090503");
    const int e = addStudy("bea", "alfa", "20250101000000");
    StudyList list(nullptr, kOpenStudyColumns, "");
    list.fill("");
    EXPECT_EQ(shownOrder(list), (std::vector<int>{e, d, c, b, a}));

    // Each step clicks a column, then the list shows the numbers in this order.
    struct Click {
        int column;
        std::vector<int> order;
        int direction;
    };
    // Surnames need a stable sort: e and b are both "alfa" and stay in that order in both
    // directions. Equal dates follow the direction instead: a comes before c at -1 and c before a
    // at 1.
    const Click clicks[] = {
        {0, {a, b, c, d, e}, -1},
        // Latest first at 1; equal dates by number, the undated row last in either direction.
        {3, {b, a, c, e, d}, -1},
        {3, {e, c, a, b, d}, 1},
        // Alphabetical without regard to case; equal surnames keep their places.
        {1, {e, b, a, c, d}, 1},
        {1, {d, c, a, e, b}, -1},
        {2, {a, c, d, e, b}, -1},
        {0, {a, b, c, d, e}, -1},
    };
    for (const Click& click : clicks) {
        // Emits the header's signal directly, which runs the list's sorting without a simulated
        // mouse click.
        list.header()->sectionClicked(click.column);
        EXPECT_EQ(shownOrder(list), click.order) << "column " << click.column;
        EXPECT_EQ(list.sortColumn(), click.column);
        EXPECT_EQ(list.sortDirection(), click.direction);
    }
    // The order stays through a new fill, and the stored values go with the rows.
    list.fill("");
    // A fresh list starts with the highest number first, so this ascending order shows that the
    // refill kept the sort. The cells hold the number and the raw stamp under UserRole, apart from
    // the displayed text.
    EXPECT_EQ(shownOrder(list), (std::vector<int>{a, b, c, d, e}));
    EXPECT_EQ(list.topLevelItem(0)->data(0, Qt::UserRole).toInt(), a);
    EXPECT_EQ(list.topLevelItem(0)->data(3, Qt::UserRole).toString(), "20240305090503");
}

TEST_F(StudyListTest, TheDateOrderIsAStrictOrderWithEqualAndInvalidDates)
{
    // The set holds one pair with equal dates and one pair without a date, the two situations in
    // which comparing dates alone cannot decide.
    const StudyRow rows[] = {row(1, "a", "20240305090503"),
                             row(2, "b", "20240305090503"),
                             row(3, "c", "notadate"),
                             row(4, "d", "20991231235959"),
                             row(5, "e", ""),
                             row(6, "f", "19991231235959")};
    for (int direction : {1, -1}) {
        const StudyRowOrder before(StudyColumn::date, direction);
        for (const StudyRow& x : rows) {
            // std::sort needs a strict order, and its behaviour is undefined without one. A row
            // must not come before itself, and of two different rows exactly one must come first,
            // so ties have to be settled by the number.
            EXPECT_FALSE(before(x, x)) << x.id;
            for (const StudyRow& y : rows) {
                if (x.id == y.id) continue;
                EXPECT_NE(before(x, y), before(y, x)) << x.id << " " << y.id << " direction " << direction;
            }
        }
        // A sort of many rows that leans on the order stays sorted.
        std::vector<StudyRow> many;
        // The fixed seed gives the same 300 rows in every run, so a failure can be repeated.
        std::mt19937 random(7);
        // Each copy takes i as its number, so copies of the same row can still be told apart by
        // the order.
        for (int i = 0; i < 300; ++i)
            many.push_back(rows[random() % 6]), many.back().id = i;
        std::sort(many.begin(), many.end(), before);
        EXPECT_TRUE(std::is_sorted(many.begin(), many.end(), before));
        // Rows without a date go last in both directions. Two of the six source rows have none, so
        // the 300 copies include some.
        EXPECT_FALSE(many.back().date.has_value());
    }
}

TEST_F(StudyListTest, ARefillKeepsTheSelectedStudiesThatAreStillListed)
{
    const int a = addStudy("Ana", "Peña", "20240101100000");
    const int b = addStudy("Luis", "Ortiz", "20240102100000");
    const int c = addStudy("Eva", "Sosa", "20240103100000");
    StudyList list(nullptr, kOpenStudyColumns, "");
    // Two studies are to be selected at once, which single selection would not hold.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.fill("");
    list.topLevelItem(list.indexOfStudy(a))->setSelected(true);
    list.topLevelItem(list.indexOfStudy(c))->setSelected(true);
    // The answer follows the order on screen, not the order of selecting: a was selected first,
    // but c stands higher in a fresh list.
    EXPECT_EQ(list.selectedStudies(), (std::vector<int>{c, a}));
    list.header()->sectionClicked(0);
    EXPECT_EQ(list.selectedStudies(), (std::vector<int>{a, c}));
    // The filter "a" matches Ana Peña and Eva Sosa but not Luis Ortiz. With b gone, c moves from
    // row 2 to row 1, so the selection has to be restored by study number, not by position.
    list.fill("a");
    EXPECT_EQ(list.selectedStudies(), (std::vector<int>{a, c}));
    // A study that is not listed has the index -1, so callers must check it before asking for the
    // item.
    EXPECT_EQ(list.indexOfStudy(b), -1);
}

}  // namespace study_list_test
