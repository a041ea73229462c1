// The ramp page through its widgets: the starting values it holds for a
// patient (also before any patient is known), the coupling of its fields,
// arrows and exercise type, and the settings it hands to the stage building.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "ui/common/UpDown.h"
#include "ui/settings/FrameRampConfig.h"
#include "ui/settings/RampPatient.h"

namespace frame_ramp_config_test {

// Gives a failed comparison the quoted text to show, so an empty string still appears as a pair of
// quotes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A patient whose answers are fixed at construction. The age is text and the gender a bare index,
// so a test can pass values such as "abc" or -1 as well as ordinary ones.
class StandInPatient : public IRampPatient {
public:
    StandInPatient(QString age, int gender) : age_(std::move(age)), gender_(gender) {}
    QString ageText() const override { return age_; }
    int genderIndex() const override { return gender_; }
    bool patientDataChanged() const override { return changed_; }
    void clearPatientDataChanged() override { changed_ = false; }

private:
    QString age_;
    int gender_;
    // Starts true, so the data counts as changed until clearPatientDataChanged is called; nothing
    // in this class sets it again.
    bool changed_ = true;
};

class FrameRampConfigTest : public ::testing::Test {
protected:
    // The default locale is process-wide. The C locale gives the expected texts their decimal
    // point, and setting it again in TearDown keeps a test's Spanish locale from reaching the next
    // test.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// The arrow's upper or lower button, clicked.
void clickArrow(UpDown* arrow, bool up)
{
    // The buttons are told apart only by their order among the arrow's children, so index 0 must
    // be the upper one. ASSERT_EQ leaves just this function, which is why it returns void; the
    // calling test goes on.
    const QList<QToolButton*> buttons = arrow->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    buttons[up ? 0 : 1]->click();
}

struct Shown {
    QString predicted, desired, speedInit, speedEnd, inclineEnd;
};

// The values are matched to the members of Shown by position. All five are QString, so a swapped
// pair would still compile and compare the wrong fields.
Shown shown(const TFrameRampConfig& page)
{
    return {page.edRVO2MaxDef->text(), page.edRVO2MaxExp->text(), page.edRSpeedInit->text(), page.edRSpeedEnd->text(),
            page.edRInclineEnd->text()};
}

TEST_F(FrameRampConfigTest, AFreshPageHoldsTheStartingRampOfAManOfForty)
{
    TFrameRampConfig page;
    EXPECT_EQ(page.dtpTestLapse->time().minute(), 10);
    EXPECT_EQ(page.dtpTestLapse->time().second(), 0);
    EXPECT_EQ(page.dtpTestLapse->displayFormat(), "mm:ss");
    EXPECT_EQ(page.rgExerciseType->checkedId(), 0);
    const Shown values = shown(page);
    // 1.11 x (60 - 0.55 x 40) = 42.18. At 6.0 km/h that needs (42.18 - 3.5 - 10.05) / 1.809 =
    // 15.83 %, cut to 15.8, and the cut incline gives back 6 x 1.675 + 6 x 15.8 x 0.3015 + 3.5 =
    // 42.13. That is why the desired uptake lies just under the predicted one.
    EXPECT_EQ(values.predicted, "42.18");
    EXPECT_EQ(values.desired, "42.13");
    EXPECT_EQ(values.speedInit, "3.0");
    EXPECT_EQ(values.speedEnd, "6.0");
    EXPECT_EQ(values.inclineEnd, "15.8");
    for (QLineEdit* field : {page.edRSpeedRec, page.edRInclineInit, page.edRInclineRec})
        EXPECT_EQ(field->text(), "0.0") << field->objectName().toStdString();
    EXPECT_FALSE(page.edRVO2MaxDef->isEnabled());
    EXPECT_TRUE(page.rbBPYes->isChecked());
    EXPECT_TRUE(page.edTakeBP->isEnabled());

    // The settings carry speeds and inclines as whole tenths, so 15.8 becomes 158, and the
    // duration in seconds, so 10:00 becomes 600.
    const RampSettings settings = page.settings();
    EXPECT_EQ(settings.durationSeconds, 600);
    EXPECT_EQ(settings.speedInit, 30);
    EXPECT_EQ(settings.speedEnd, 60);
    EXPECT_EQ(settings.inclineEnd, 158);
    EXPECT_EQ(settings.eventMinutes, 3);
    EXPECT_TRUE(settings.takeBP);
    EXPECT_EQ(settings.bpMinutes, 3);
    EXPECT_EQ(checkRamp(settings), RampRefusal::none);
}

TEST_F(FrameRampConfigTest, TheStartingValuesFollowThePatientInTheUsersLocale)
{
    struct Case {
        QString age;
        int gender;
        const char* predicted;
        const char* inclineEnd;
    };
    // An age that is no number and a gender of -1 both give the figures of a man of forty; gender
    // 0 selects the second formula.
    const Case cases[] = {
        {"40", 1, "42,18", "15,8"},
        {"40", -1, "42,18", "15,8"},
        {"abc", 1, "42,18", "15,8"},
        // 1.11 x (48 - 0.37 x 40) = 36.85: (36.85 - 3.5 - 10.05) / 1.809 = 12.88 %.
        {"40", 0, "36,85", "12,8"},
        // 1.11 x (60 - 0.55 x 70) = 23.865: 3.5 + 1.675 v = 23.86 on the flat at 12.1 km/h, above 6.0.
        {"70", 1, "23,86", "5,7"},
    };
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    for (const Case& c : cases) {
        TFrameRampConfig page;
        StandInPatient patient(c.age, c.gender);
        page.setPatient(&patient);
        // A typed value that the reset must overwrite. The settings are checked as well as the
        // text, so an arrow left behind at 50 would show.
        page.edRSpeedInit->setText("5");
        page.resetForPatient();
        EXPECT_EQ(page.edRVO2MaxDef->text(), c.predicted) << c.age.toStdString() << " " << c.gender;
        EXPECT_EQ(page.edRInclineEnd->text(), c.inclineEnd) << c.age.toStdString() << " " << c.gender;
        EXPECT_EQ(page.edRSpeedInit->text(), "3,0");
        EXPECT_EQ(page.settings().speedInit, 30);
    }
}

TEST_F(FrameRampConfigTest, AnInitialOrRecoveryFieldSetsItsArrow)
{
    struct Case {
        const char* typed;
        int speedPosition;    // within 0..300
        int inclinePosition;  // within 0..400, from 0
        const char* shownAfter;
    };
    // Digits past the first decimal are cut for the arrow: 4.57 gives 45, not 46, while the text
    // keeps them and takes the locale's comma. A lone separator is no number, so the arrows stay
    // at their starting 30 and 0. 99 means 990 tenths, held at 300 and 400, with the text left as
    // typed.
    const Case cases[] = {
        {"4,5", 45, 45, "4,5"}, {"4.57", 45, 45, "4,57"}, {"", 0, 0, "0"},
        {",", 30, 0, ","},      {"12", 120, 120, "12"},   {"99", 300, 400, "99"},
    };
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    for (const Case& c : cases) {
        TFrameRampConfig page;
        page.edRSpeedInit->setText(c.typed);
        EXPECT_EQ(page.udSpeedInit->position(), c.speedPosition) << c.typed;
        EXPECT_EQ(page.edRSpeedInit->text(), c.shownAfter) << c.typed;
        page.edRInclineRec->setText(c.typed);
        EXPECT_EQ(page.udInclineRec->position(), c.inclinePosition) << c.typed;
    }
}

TEST_F(FrameRampConfigTest, AValueBeyondAnArrowsRangeIsShownHeldOnceTheFieldIsLeft)
{
    TFrameRampConfig page;
    page.edRSpeedEnd->setText("55");
    EXPECT_EQ(page.udSpeedEnd->position(), 400);
    // setText does not emit editingFinished, so the signal is raised by hand to stand for leaving
    // the field. Until then the arrow already holds 400 tenths while the field may still read 55.
    emit page.edRSpeedEnd->editingFinished();
    EXPECT_EQ(page.edRSpeedEnd->text(), "40.0");
    EXPECT_EQ(page.settings().speedEnd, 400);
}

TEST_F(FrameRampConfigTest, TheFinalFieldsAndTheDesiredUptakeSolveEachOther)
{
    TFrameRampConfig page;
    page.edRSpeedEnd->setText("5");
    // 5 x 1.675 + 5 x 15.8 x 0.3015 + 3.5
    EXPECT_EQ(page.edRVO2MaxExp->text(), "35.69");
    // An emptied final incline counts as zero, which leaves 5 x 1.675 + 3.5 = 11.875, shown as
    // 11.88.
    page.edRInclineEnd->setText("");
    EXPECT_EQ(page.edRInclineEnd->text(), "0");
    EXPECT_EQ(page.edRVO2MaxExp->text(), "11.88");

    // Solving the other way puts the final speed back to 6.0 in place of the typed 5 and leaves
    // the rest to the incline: (30 - 3.5 - 10.05) / 1.809 = 9.09, cut to 9.0.
    page.edRVO2MaxExp->setText("30");
    EXPECT_EQ(page.edRSpeedEnd->text(), "6.0");
    EXPECT_EQ(page.edRInclineEnd->text(), "9.0");
    // Emptied or a lone separator: nothing moves until a number is there.
    for (const char* text : {"", "."}) {
        page.edRVO2MaxExp->setText(text);
        EXPECT_EQ(page.edRSpeedEnd->text(), "6.0") << text;
        EXPECT_EQ(page.edRInclineEnd->text(), "9.0") << text;
    }
    // Beyond the arrow's 40.0 % the incline is held there.
    page.edRVO2MaxExp->setText("200");
    EXPECT_EQ(page.edRInclineEnd->text(), "40.0");
    EXPECT_EQ(page.settings().inclineEnd, 400);
}

TEST_F(FrameRampConfigTest, AnArrowMovesTwoTenthsAndStopsAtZero)
{
    TFrameRampConfig page;
    clickArrow(page.udSpeedInit, true);
    EXPECT_EQ(page.edRSpeedInit->text(), "3.2");
    EXPECT_EQ(page.udSpeedInit->position(), 32);
    // One step down from 1 tenth would be -1, so this reaches the stop at zero rather than landing
    // on it exactly.
    page.edRInclineInit->setText("0.1");
    clickArrow(page.udInclineInit, false);
    EXPECT_EQ(page.edRInclineInit->text(), "0.0");
    EXPECT_EQ(page.udInclineInit->position(), 0);
    clickArrow(page.udSpeedEnd, false);
    EXPECT_EQ(page.edRSpeedEnd->text(), "5.8");
    // 5.8 x 1.675 + 5.8 x 15.8 x 0.3015 + 3.5
    EXPECT_EQ(page.edRVO2MaxExp->text(), "40.84");
}

TEST_F(FrameRampConfigTest, TheExerciseTypeSolvesFromThePredictedUptakeAndLeavesRecoveryAlone)
{
    TFrameRampConfig page;
    page.edRVO2MaxExp->setText("30");
    page.edRSpeedRec->setText("1.5");
    page.edRInclineInit->setText("2");
    // The desired uptake of 30 typed above must not enter the result: the speed comes from the
    // predicted 42.18, and the desired field is then rewritten from the speed cut to tenths, 11.5
    // x 3.35 + 3.5, about 42.02.
    page.rgExerciseType->button(1)->click();
    // (42.18 - 3.5) / 3.35 = 11.5 km/h on the flat, below the 12.0 of jogging.
    EXPECT_EQ(page.edRSpeedInit->text(), "8.0");
    EXPECT_EQ(page.edRSpeedEnd->text(), "11.5");
    EXPECT_EQ(page.edRInclineEnd->text(), "0.0");
    EXPECT_EQ(page.edRVO2MaxExp->text(), "42.02");
    EXPECT_EQ(page.edRSpeedRec->text(), "1.5");
    EXPECT_EQ(page.edRInclineInit->text(), "2");
    page.rgExerciseType->button(0)->click();
    EXPECT_EQ(page.edRSpeedInit->text(), "3.0");
    EXPECT_EQ(page.edRInclineEnd->text(), "15.8");
}

TEST_F(FrameRampConfigTest, BloodPressureNoDisablesItsPeriodAndTheSettingsSayNo)
{
    TFrameRampConfig page;
    page.rbBPNo->click();
    EXPECT_FALSE(page.edTakeBP->isEnabled());
    EXPECT_FALSE(page.settings().takeBP);
    page.rbBPYes->click();
    EXPECT_TRUE(page.edTakeBP->isEnabled());
    // A spin box clamps setValue to its range, so reading back 0 and 60 also shows that both
    // ranges reach that far.
    page.edMakeEvent->setValue(0);
    page.edTakeBP->setValue(60);
    EXPECT_EQ(page.settings().eventMinutes, 0);
    EXPECT_EQ(page.settings().bpMinutes, 60);
}

TEST_F(FrameRampConfigTest, AKeyInAnEmptyNumberFieldFindsAZeroBeforeIt)
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    TFrameRampConfig page;
    page.show();
    for (QLineEdit* field : {page.edRSpeedRec, page.edRVO2MaxExp}) {
        field->clear();
        field->setFocus();
        // The point typed first gets a zero before it and becomes the locale's comma, and the
        // letter is refused, which leaves 0,5.
        QTest::keyClicks(field, ".5x");
        EXPECT_EQ(field->text(), "0,5") << field->objectName().toStdString();
    }
    EXPECT_EQ(page.udSpeedRec->position(), 5);
}

}  // namespace

}  // namespace frame_ramp_config_test
