// The study data dialog over the real database, in Spanish with a decimal
// comma: its two modes, the patient figures, validation, copying a patient,
// the risk rows and the reference lists.

#include "ui/dialogs/FormStudyData.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <filesystem>

#include "platform/Exception.h"
#include "platform/qt/DisplayFormat.h"
#include "support/BlockedAuxTables.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/BirthDateEdit.h"
#include "ui/dialogs/FormDerivationImage.h"
#include "ui/dialogs/FormOpenStudy.h"
#include "ui/dialogs/StandInProtocolFrame.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/dialogs/StudyList.h"
#include "ui/settings/FormAuxConfig.h"

namespace form_study_data_test {

namespace {

// Must match the dialog's question letter for letter, accents included, because the scripted
// notifier is handed it as the expected text. The validation test and the missing birth date test
// share it.
const char* const kAgeQuestion =
    "La edad ingresada no es acorde para los cálculos de METS, frecuencia cardíaca máxima y submáxima. ¿Desea "
    "continuar?";

class FormStudyDataTest : public StudyFolder {
protected:
    // The members, the dialog among them, are already built when this body runs, so the Spanish
    // locale reaches only what the dialog reads from here on, such as when it is shown.
    FormStudyDataTest()
    {
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        // SpeedButton3 opens this list, so the copy tests depend on the link being made here.
        dialog.setOpenStudy(&openStudy);
    }
    // The default locale belongs to the whole process. Without this the decimal comma, or the last
    // locale set by the typed birth date test, would carry over into later tests.
    ~FormStudyDataTest() override { QLocale::setDefault(previousLocale_); }

    // The dialog in edit mode over a stored study, as the main window fills it.
    void showForEdit(int studyId, QWidget* page = nullptr)
    {
        // Studies are reached by walking the database from the first one until the id matches. An
        // id that is not there is not reported here, so callers pass one that addStudy or
        // addMeasuredStudy returned.
        Ergo::StudyData stored;
        for (bool more = database->getFirstStudy(stored); more && stored.id != studyId;
             more = database->getNextStudy(stored)) {
        }
        // The record goes in before show(), because showing the dialog is what fills the fields
        // from it.
        dialog.studyData() = stored;
        dialog.PageControl1->setCurrentWidget(page ? page : dialog.tsData);
        dialog.setNewStudyMode(false);
        dialog.show();
    }

    // A closed study whose patient record is edited as given, with the weight and height stored with it.
    int addMeasuredStudy(const char* name, const char* surname, const char* stamp,
                         const std::function<void(Ergo::PatientData&)>& editPatient, const char* weight,
                         const char* height)
    {
        // The patient record and the study are saved separately: the patient is loaded, edited in
        // place and written back, then the study is opened, given its two measures, saved and
        // closed. The checks are EXPECT and not ASSERT because a fatal assertion needs a function
        // that returns void, and this one returns the id.
        const int id = addStudy(name, surname, stamp);
        Ergo::PatientData patient;
        EXPECT_TRUE(database->findPatient(id, patient));
        editPatient(patient);
        database->updatePatient(patient);
        TErgoStudy* study = database->openStudy(id);
        // Weight and height are stored as text with a decimal point, such as 80.5, whatever the
        // locale. The dialog has to turn them into 80,5 for display.
        study->setInfo("patient/weight", weight);
        study->setInfo("patient/height", height);
        EXPECT_TRUE(database->saveStudy(study));
        EXPECT_TRUE(database->closeStudy(study));
        return id;
    }

    // Sets the mode before showing. It can be called again in the same test, and the loops below
    // rely on it to start each case from empty records.
    void showForNewTest()
    {
        dialog.setNewStudyMode(true);
        dialog.show();
    }

    // As the user leaves a field: the dialog acts on focus changes.
    void leave(QWidget* field)
    {
        // Focus changes take effect only in the active window, and a test window is not sure to
        // become active by itself.
        QApplication::setActiveWindow(&dialog);
        field->setFocus();
        // Moving on to another field is what takes the focus away from the one under test. When
        // that field is edName itself, focusing it again would change nothing, so the next line
        // goes to edSurname instead.
        dialog.edName->setFocus();
        if (field == dialog.edName) dialog.edSurname->setFocus();
    }

    // The surname comes first, as in the call typePatient("Ortiz", "Luis"). addStudy and
    // addMeasuredStudy take the name first, so the two orders are easy to swap by mistake.
    void typePatient(const char* surname, const char* name)
    {
        dialog.edSurname->setText(surname);
        dialog.edName->setText(name);
    }

    // Types over the birth date's whole text as the user does, then leaves the field; answers the field typed in.
    QWidget* typeBirthDate(const char* typed)
    {
        // Without an active window QApplication::focusWidget() would be null below, and there
        // would be nothing to type into.
        QApplication::setActiveWindow(&dialog);
        dialog.dtBirthDate->setFocus();
        // The keys go to whichever widget really took the focus, which need not be dtBirthDate
        // itself. Callers check the result for null, and one of them later expects the focus to
        // return to this same widget.
        QWidget* field = QApplication::focusWidget();
        if (field == nullptr) return nullptr;
        // Ctrl+A selects the whole text, so the first key typed replaces the old content and does
        // not add to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        leave(dialog.dtBirthDate);
        return field;
    }

    // A default-built QLocale copies the default in force at that moment. As a member it is built
    // before the constructor body switches to Spanish, so it holds the locale to restore.
    QLocale previousLocale_;
    ScriptedNotifier notifier;
    // Tests steer it through name, type and confirm, and read back newTest, patient and resets.
    // After a change of name or type on a dialog already shown they call loadSettings(); before
    // showing, setting the field is enough. It must be declared above the dialog, whose
    // initialiser uses the pointer.
    StandInFrame* frame = new StandInFrame;
    TFormStudyData dialog{nullptr, frame};
    TFormOpenStudy openStudy{nullptr};
};

}  // namespace

// With the protocol tab hidden only two pages remain, so Next and Previous both wrap around: from
// the data page either button leads to the risks, and from there either leads back.
TEST_F(FormStudyDataTest, EditModeHidesTheProtocolAndCyclesTheOtherTwoPages)
{
    const int id = addStudy("Ana", "Peña", "20240305090503");
    showForEdit(id);
    EXPECT_EQ(dialog.windowTitle(), "Datos del estudio");
    EXPECT_EQ(dialog.btOK->text(), "Aceptar");
    EXPECT_TRUE(dialog.btOK->isDefault());
    EXPECT_FALSE(dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.tsProtocol)));
    EXPECT_FALSE(frame->newTest);
    EXPECT_EQ(frame->patient, &dialog);
    // The steps run in sequence from the data page, each one starting where the previous one
    // ended, so their order matters.
    const std::pair<QPushButton*, QWidget*> steps[] = {{dialog.btNext, dialog.tsRisks},
                                                       {dialog.btNext, dialog.tsData},
                                                       {dialog.btPrevious, dialog.tsRisks},
                                                       {dialog.btPrevious, dialog.tsData}};
    for (const auto& [button, page] : steps) {
        button->click();
        EXPECT_EQ(dialog.PageControl1->currentWidget(), page) << button->objectName().toStdString();
    }
    EXPECT_EQ(dialog.edSurname->text(), "Peña");
    // The expected text comes from the same display helpers, so the check holds for any locale
    // format. The stamp reads as year, month, day, hour, minute, second: 5 March 2024, 09:05:03.
    EXPECT_EQ(dialog.lbStudyDateTime->text(),
              displayformat::shortDateTimeText(*displayformat::parseStamp("20240305090503")));

    // The caller's page stays: the risk page for the risk-factor command.
    dialog.hide();
    showForEdit(id, dialog.tsRisks);
    EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsRisks);
}

// An edit is accepted first so that both records and the fields hold real data. Only then does the
// switch to a new test have something to clear.
TEST_F(FormStudyDataTest, NewTestModeStartsBothRecordsEmptyAndTellsTheFrame)
{
    const int id = addStudy("Ana", "Peña", "20240305090503");
    showForEdit(id);
    dialog.edPersonID->setText("12345678");
    dialog.edPatientAge->setText("40");
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.studyData().id, id);

    showForNewTest();
    EXPECT_EQ(dialog.btOK->text(), "Comenzar");
    EXPECT_TRUE(dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.tsProtocol)));
    EXPECT_TRUE(frame->newTest);
    EXPECT_EQ(dialog.protocolName(), "Bruce");
    EXPECT_EQ(dialog.PageControl1->tabText(dialog.PageControl1->indexOf(dialog.tsProtocol)), "Protocolo: Bruce");
    // Comparing with default-built records covers their fields together, so a value left over from
    // Ana's study would show here.
    EXPECT_EQ(dialog.studyData(), Ergo::StudyData());
    EXPECT_EQ(dialog.patientData(), Ergo::PatientData());
    for (QLineEdit* field : {dialog.edSurname, dialog.edName, dialog.edPatientAge, dialog.edPersonID})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_TRUE(dialog.dtBirthDate->isEmpty());
    EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsData);
    // With no age nothing is taken off the base of 220, and the submaximal figure is 85 % of it:
    // 187.
    EXPECT_EQ(dialog.edPatientTrainingZoneMax->text(), "220");
    EXPECT_EQ(dialog.edPatientTrainingZoneSubMax->text(), "187");

    typePatient("Ortiz", "Luis");
    dialog.edPatientAge->setText("40");
    // The type is changed while the dialog is open, so loadSettings() is needed before
    // protocolType() can answer 1.
    frame->type = 1;
    frame->loadSettings();
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Id 0 marks a study not yet stored. The earlier accepted edit left a real id in this record,
    // which must not come back.
    EXPECT_EQ(dialog.studyData().id, 0);
    EXPECT_EQ(dialog.studyData().status, Ergo::StudyData::UNKNOWN_STATUS);
    EXPECT_EQ(dialog.patientData().personID, "");
    EXPECT_EQ(dialog.patientData().surname, "Ortiz");
    EXPECT_EQ(dialog.protocolType(), 1);
    // The test picks no record date, so only the length of the fourteen-digit stamp is checked and
    // not its value.
    EXPECT_EQ(dialog.studyData().studyDateTime.size(), 14u);
}

// The maximum is the base less the age, and the submaximum is 85 % of that, rounded. For a woman
// of 50 it is 210 - 50 = 160 and 136; for a man of 50 it is 170, whose 144.5 rounds up to 145.
TEST_F(FormStudyDataTest, TheTrainingZoneFollowsTheAgeAndTheGender)
{
    showForNewTest();
    struct Case {
        int gender;
        const char* age;
        int base;
        const char* max;
        const char* subMax;
    };
    // Gender 0 is female with a base of 210; 1 is male, and -1 means none chosen, both with 220.
    // An empty age or one that is not a number takes nothing off, so "abc" gives the same 220 and
    // 187 as an empty field.
    const Case cases[] = {
        {0, "50", 210, "160", "136"},   {1, "40", 220, "180", "153"}, {1, "", 220, "220", "187"},
        {-1, "abc", 220, "220", "187"}, {1, "50", 220, "170", "145"}, {0, "20", 210, "190", "162"},
    };
    for (const Case& c : cases) {
        dialog.cbGender->setCurrentIndex(c.gender);
        dialog.edPatientAge->setText(c.age);
        EXPECT_EQ(dialog.maxHeartRateBase(), c.base) << c.age;
        EXPECT_EQ(dialog.lbFCMax->text(), QString("< 100% = FC máx. de %1 - [edad] >").arg(c.base));
        EXPECT_EQ(dialog.edPatientTrainingZoneMax->text(), c.max) << c.gender << " " << c.age;
        EXPECT_EQ(dialog.edPatientTrainingZoneSubMax->text(), c.subMax) << c.gender << " " << c.age;
        // The age text comes back exactly as entered, even "abc"; ageText() does not tidy it.
        EXPECT_EQ(dialog.ageText(), c.age);
        EXPECT_EQ(dialog.genderIndex(), c.gender);
    }
}

// The two record dates lie on either side of the fiftieth birthday. On 14 June 2020 someone born
// on 15 June 1970 is still 49, and one day later 50, so a count by years alone would fail the
// first check.
TEST_F(FormStudyDataTest, TheAgeIsTakenAtTheRecordDateWhenTheBirthDateIsLeft)
{
    showForNewTest();
    // The tests that set the record date or time by hand click this button first.
    dialog.SBRecordEdit->click();
    dialog.DTPRecordDate->setDate(QDate(2020, 6, 14));
    dialog.dtBirthDate->setDate(QDate(1970, 6, 15));
    // Created just before the field is left, so the lines looked for below come from that step.
    TraceLines trace;
    leave(dialog.dtBirthDate);
    EXPECT_EQ(dialog.edPatientAge->text(), "49");
    EXPECT_TRUE(trace.has("DTPRecordDate: 2020/6/14"));
    EXPECT_TRUE(trace.has("dateTime: 1970/6/15"));
    EXPECT_TRUE(trace.has("age=49"));
    // A new record date counts again.
    dialog.DTPRecordDate->setDate(QDate(2020, 6, 15));
    leave(dialog.DTPRecordDate);
    EXPECT_EQ(dialog.edPatientAge->text(), "50");
    // No gender is chosen, so the base is 220 and 220 - 50 = 170. This shows that a recomputed age
    // also refreshes the training zone.
    EXPECT_EQ(dialog.edPatientTrainingZoneMax->text(), "170");
}

// Tabbing through a birth date nobody gave must not turn the stored age into 124 or 0.
TEST_F(FormStudyDataTest, LeavingABirthDateThatWasNeverGivenKeepsTheAge)
{
    const int id = addStudy("Ana", "Peña", "20240305090503");
    // The age is stored with the study while the patient record has no birth date, which is the
    // state where a careless recount would overwrite 47.
    TErgoStudy* study = database->openStudy(id);
    study->setInfo("patient/age", "47");
    ASSERT_TRUE(database->saveStudy(study));
    ASSERT_TRUE(database->closeStudy(study));
    showForEdit(id);
    ASSERT_TRUE(dialog.dtBirthDate->isEmpty());
    leave(dialog.dtBirthDate);
    EXPECT_EQ(dialog.edPatientAge->text(), "47");
    dialog.dtBirthDate->setDate(QDate(1970, 6, 15));
    leave(dialog.dtBirthDate);
    // Once a real date is given the age is counted, at the study's date and not today's: on 5
    // March 2024 someone born on 15 June 1970 has not yet had that year's birthday, hence 53.
    EXPECT_EQ(dialog.edPatientAge->text(), "53");

    dialog.hide();
    showForNewTest();
    leave(dialog.dtBirthDate);
    EXPECT_TRUE(dialog.edPatientAge->text().isEmpty());
}

// The index is the weight over the square of the height: 80 / 1.8² = 24.69. When either value is
// missing, zero, unreadable or out of range the field stays empty, so a height typed as 178 shows
// nothing and not an index near zero.
TEST_F(FormStudyDataTest, TheBodyMassIndexShowsWithTheCommaOrNothing)
{
    showForNewTest();
    struct Case {
        const char* weight;
        const char* height;
        const char* imc;
    };
    const Case cases[] = {
        {"80", "1,80", "24,69"}, {"80,5", "1,8", "24,85"}, {"80", "0", ""},   {"80", "", ""},    {"", "1,80", ""},
        {",", "1,80", ""},       {"80", ",", ""},          {"80", "178", ""}, {"0", "1,80", ""},
    };
    for (const Case& c : cases) {
        dialog.edPatientWeight->setText(c.weight);
        dialog.edPatientHeight->setText(c.height);
        // The index is read after the field has been left, as a user would see it.
        leave(dialog.edPatientHeight);
        EXPECT_EQ(dialog.edIMC->text(), c.imc) << c.weight << " / " << c.height;
    }
}

// Characters that break the rule are dropped one at a time while typing, so "1,2,3" loses only its
// second comma and becomes 1,23. A point turns into the locale's comma, signs and letters vanish,
// and the text stops at ten characters.
TEST_F(FormStudyDataTest, WeightAndHeightTakeDigitsAndOneSeparatorTypedOrPasted)
{
    showForNewTest();
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"80.5", "80,5"},
        {"80,5", "80,5"},
        {"8a0", "80"},
        {"-80", "80"},
        {"1,2,3", "1,23"},
        {"1..8", "1,8"},
        {"12345678901", "1234567890"},
    };
    for (QLineEdit* field : {dialog.edPatientWeight, dialog.edPatientHeight}) {
        for (const Case& c : cases) {
            field->clear();
            // Real key clicks are needed here: setText() on a QLineEdit skips its validator, so it
            // would prove nothing about typing.
            QTest::keyClicks(field, c.typed);
            EXPECT_EQ(field->text(), c.kept) << c.typed;
        }
        // A paste that would break the rule is refused whole.
        field->setText("75");
        // With everything selected, an accepted paste would replace 75 altogether, so finding 75
        // again proves the paste was refused and not trimmed.
        field->selectAll();
        QApplication::clipboard()->setText("7,5,1");
        field->paste();
        EXPECT_EQ(field->text(), "75");
    }
}

// Each case starts from a dialog that would be accepted and changes only what it is about. The two
// cases with several faults at once fix the order: the frame's refusal comes first, then the
// missing patient, then the question about the age.
TEST_F(FormStudyDataTest, ValidationRefusesInItsOrderWithItsMessages)
{
    // boxes lists the messages expected on OK. An empty list together with accepted false means a
    // refusal without any message from the dialog.
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::vector<ExpectedBox> boxes;
        bool accepted;
    };
    const Case cases[] = {
        {"the frame refuses its changes", [this] { frame->confirm = false; }, {}, false},
        {"no surname nor name", [this] { typePatient("", ""); }, {{"Debe ingresar los datos del paciente"}}, false},
        {"only a name", [this] { typePatient("", "Luis"); }, {}, true},
        {"the frame refuses before the missing patient is said",
         [this] {
             frame->confirm = false;
             typePatient("", "");
         },
         {},
         false},
        {"the missing patient is said before the age is asked about",
         [this] {
             typePatient("", "");
             dialog.edPatientAge->clear();
         },
         {{"Debe ingresar los datos del paciente"}},
         false},
        {"no age, answered No",
         [this] { dialog.edPatientAge->clear(); },
         {{kAgeQuestion, MessageButtons::YesNo, MessageAnswer::No, "Atención"}},
         false},
        {"no age, answered Yes",
         [this] { dialog.edPatientAge->clear(); },
         {{kAgeQuestion, MessageButtons::YesNo, MessageAnswer::Yes, "Atención"}},
         true},
        {"no age for an ECG",
         [this] {
             frame->name = "ECG";
             frame->loadSettings();
             dialog.edPatientAge->clear();
         },
         {},
         true},
        {"an age of 220 leaves no training zone",
         [this] { dialog.edPatientAge->setText("220"); },
         {{"Debe ingresar un valor válido para la zona de entrenamiento"}},
         false},
        {"a woman of 210",
         [this] {
             dialog.cbGender->setCurrentIndex(0);
             dialog.edPatientAge->setText("210");
         },
         {{"Debe ingresar un valor válido para la zona de entrenamiento"}},
         false},
        {"a woman of 209",
         [this] {
             dialog.cbGender->setCurrentIndex(0);
             dialog.edPatientAge->setText("209");
         },
         {},
         true},
        {"no protocol",
         [this] {
             frame->name = "";
             frame->loadSettings();
         },
         {{"Debe seleccionar un protocolo para la prueba"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The frame outlives the cases, so the name and the answer changed by an earlier one are
        // put back. This comes before showing, so that the dialog starts with them.
        frame->name = "Bruce";
        frame->confirm = true;
        showForNewTest();
        typePatient("Ortiz", "Luis");
        dialog.edPatientAge->setText("40");
        // Runs after the valid values are in, so that it overrides them and is not overwritten.
        c.prepare();
        for (const ExpectedBox& box : c.boxes)
            notifier.expect(box);
        // Taken before the click because click() does not itself move the focus; any difference
        // afterwards would be the refusal's doing.
        QWidget* focused = QApplication::focusWidget();
        dialog.btOK->click();
        EXPECT_TRUE(notifier.allShown());
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        // The label is compared as a std::string because comparing two char pointers would compare
        // addresses. A refused training zone must leave the focus where it was.
        if (!c.accepted && c.label == std::string("an age of 220 leaves no training zone")) {
            EXPECT_EQ(QApplication::focusWidget(), focused);
        }
        // A refused dialog is still open, so it is closed here before the next case shows it
        // again.
        dialog.hide();
    }
}

// The stamp names month 13 and is shorter than fourteen digits, so it cannot be decoded. The
// dialog then shows no date and refuses OK, rather than putting in a date of its own.
TEST_F(FormStudyDataTest, AStoredDateThatDoesNotDecodeIsRefusedUntilOneIsPicked)
{
    Ergo::StudyData stored;
    stored.patientId = 999;
    stored.studyDateTime = "2024130509";
    // The record is set directly and not through showForEdit, since this study is not in the
    // database. The surname below keeps the missing patient message out of the way, and the age
    // set later does the same for the age question.
    dialog.studyData() = stored;
    dialog.patientData().surname = "Peña";
    dialog.setNewStudyMode(false);
    dialog.show();
    dialog.edPatientAge->setText("40");
    EXPECT_TRUE(dialog.lbStudyDateTime->text().isEmpty());
    EXPECT_FALSE(dialog.recordDateTime());
    // The date part of the message follows the current locale, so it is built from QLocale here
    // and not written out. The time part is fixed text.
    notifier.expect({("La fecha/hora de inicio de la grabación no es válida.\nDebe ingresar una fecha/hora en "
                      "formato << " +
                      QLocale().dateFormat(QLocale::ShortFormat) + " hh:nn:ss >>")
                         .toStdString()});
    dialog.btOK->click();
    EXPECT_TRUE(dialog.isVisible());

    // Picking both date and time replaces the unreadable stamp, and the stored text is rebuilt
    // from them: 6 March 2024, 10:11:12 becomes 20240306101112.
    dialog.SBRecordEdit->click();
    dialog.DTPRecordDate->setDate(QDate(2024, 3, 6));
    dialog.DTPRecordTime->setTime(QTime(10, 11, 12));
    dialog.btOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.studyData().studyDateTime, "20240306101112");
}

// OK pressed on another page does not start a Ramp test: it moves to the protocol page and asks
// the user to check the values. A second OK, now from that page, is accepted.
TEST_F(FormStudyDataTest, RampIsFittedToThePatientOnTheProtocolPageAndStartsOnlyFromThere)
{
    frame->name = "Ramp";
    showForNewTest();
    typePatient("Ortiz", "Luis");
    dialog.edPatientAge->setText("40");
    notifier.expect({"Verifique que los valores del protocolo son acordes al paciente"});
    dialog.btOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsProtocol);
    // Once fitted on entering the page (the patient had changed), once by the refusal.
    EXPECT_EQ(frame->resets, 2);
    // Fitting the protocol uses up the change mark, so the same patient is not fitted again on the
    // next entry.
    EXPECT_FALSE(dialog.patientDataChanged());
    dialog.btOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Entering the page again with the same patient fits nothing; a new age does.
    frame->resets = 0;
    dialog.show();
    // Showing again fills the fields, which may count as a change of patient, so the mark is
    // cleared to start from a patient already fitted.
    dialog.clearPatientDataChanged();
    dialog.PageControl1->setCurrentWidget(dialog.tsRisks);
    dialog.PageControl1->setCurrentWidget(dialog.tsProtocol);
    EXPECT_EQ(frame->resets, 0);
    dialog.edPatientAge->setText("41");
    // The protocol page is already current, and choosing the current tab again signals nothing.
    // The test has to go to another page and return for the new age to be noticed.
    dialog.PageControl1->setCurrentWidget(dialog.tsData);
    dialog.PageControl1->setCurrentWidget(dialog.tsProtocol);
    EXPECT_EQ(frame->resets, 1);
}

// Texts cross two forms: stored with a decimal point and shown with the comma, then stored with
// the point again. A dialog that saved what it displays would write 80,5 into the record.
TEST_F(FormStudyDataTest, EditModeFillsFromTheStudysOwnPatientOnlyAndStoresPortableTexts)
{
    const int ana = addMeasuredStudy(
        "Ana", "Peña", "20240305090503",
        [](Ergo::PatientData& patient) {
            patient.birthDate = "15/06/2005";
            patient.gender = "Femenino";
            patient.city = "Rosario";
        },
        "80.5", "1.8");

    showForEdit(ana);
    EXPECT_EQ(dialog.edPatientWeight->text(), "80,5");
    EXPECT_EQ(dialog.edPatientHeight->text(), "1,8");
    EXPECT_EQ(dialog.edIMC->text(), "24,85");
    EXPECT_EQ(dialog.dtBirthDate->date(), QDate(2005, 6, 15));
    EXPECT_EQ(dialog.cbGender->currentIndex(), 0);
    EXPECT_EQ(dialog.edCity->text(), "Rosario");
    // The study was stored without an age, and leaving it empty would raise the age question on
    // OK.
    dialog.edPatientAge->setText("18");
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.studyData().patientWeight, "80.5");
    EXPECT_EQ(dialog.studyData().patientHeight, "1.8");
    EXPECT_EQ(dialog.patientData().birthDate, "15/06/2005");
    EXPECT_EQ(dialog.studyData().studyDateTime, "20240305090503");

    // A study whose patient record is gone shows what the study says of its patient, never the last one shown.
    Ergo::StudyData orphan = dialog.studyData();
    // Neither id leads to a stored record, so only the patient data handed over can fill the
    // fields. It has just a surname, so the name, city, gender or birth date of Ana, shown a
    // moment ago, would stand out if kept.
    orphan.id = 0;
    orphan.patientId = 4711;
    dialog.studyData() = orphan;
    dialog.patientData() = Ergo::PatientData();
    dialog.patientData().surname = "Ortiz";
    dialog.show();
    EXPECT_EQ(dialog.edSurname->text(), "Ortiz");
    EXPECT_TRUE(dialog.edName->text().isEmpty());
    EXPECT_TRUE(dialog.edCity->text().isEmpty());
    EXPECT_EQ(dialog.cbGender->currentIndex(), -1);
    EXPECT_TRUE(dialog.dtBirthDate->isEmpty());
}

// A copy either fills the patient's fields completely or leaves them as they were. Three runs
// cover a readable patient, one whose birth date cannot be read, and a cancelled list.
TEST_F(FormStudyDataTest, CopyingAPatientTakesAllOfItOrNothing)
{
    const int luis = addMeasuredStudy(
        "Luis", "Ortiz", "20231124174000",
        [](Ergo::PatientData& patient) {
            patient.birthDate = "15/06/1970";
            patient.gender = "Masculino";
            patient.personID = "20111222";
            patient.city = "Córdoba";
        },
        "80", "1.80");
    // Makes a handler that picks the row whose first column holds the id and accepts the list. The
    // id is captured by value because the handler runs after this call has returned.
    const auto choose = [](int id) {
        return [id](TFormOpenStudy& list) {
            for (int i = 0; i < list.listStudies->topLevelItemCount(); ++i)
                if (list.listStudies->topLevelItem(i)->text(0).toInt() == id)
                    list.listStudies->setCurrentItem(list.listStudies->topLevelItem(i));
            list.btOK->click();
        };
    };

    showForNewTest();
    dialog.SBRecordEdit->click();
    // The age must be counted at the new test's date and not at the copied study's. On 15 June
    // 2020 Luis turns 50, while at his own study of November 2023 he was 53.
    dialog.DTPRecordDate->setDate(QDate(2020, 6, 15));
    {
        // The runner has to exist before the click, because the click does not return until the
        // modal list is closed.
        ModalRunner<TFormOpenStudy> runner(choose(luis));
        dialog.SpeedButton3->click();
        EXPECT_TRUE(runner.answered());
    }
    EXPECT_EQ(dialog.edSurname->text(), "Ortiz");
    EXPECT_EQ(dialog.edName->text(), "Luis");
    EXPECT_EQ(dialog.dtBirthDate->date(), QDate(1970, 6, 15));
    EXPECT_EQ(dialog.edPatientAge->text(), "50");
    EXPECT_EQ(dialog.cbGender->currentIndex(), 1);
    EXPECT_EQ(dialog.edPatientWeight->text(), "80");
    EXPECT_EQ(dialog.edPatientHeight->text(), "1,80");
    EXPECT_EQ(dialog.edIMC->text(), "24,69");
    EXPECT_EQ(dialog.edPersonID->text(), "20111222");
    EXPECT_EQ(dialog.edCity->text(), "Córdoba");

    // A birth date that does not read: nothing of that patient comes, and the user is told.
    const int bad = addMeasuredStudy(
        "Eva", "Ruiz", "20230101100000", [](Ergo::PatientData& patient) { patient.birthDate = "abc"; }, "60", "1.6");
    notifier.expect({"No se pudieron copiar los datos del paciente."});
    {
        ModalRunner<TFormOpenStudy> runner(choose(bad));
        dialog.SpeedButton3->click();
    }
    EXPECT_EQ(dialog.edSurname->text(), "Ortiz");
    EXPECT_EQ(dialog.edName->text(), "Luis");
    EXPECT_EQ(dialog.edPersonID->text(), "20111222");

    // Cancelled: nothing is copied and nothing said.
    {
        // With no handler given, the runner closes the list without choosing a study.
        ModalRunner<TFormOpenStudy> runner;
        dialog.SpeedButton3->click();
    }
    EXPECT_EQ(dialog.edSurname->text(), "Ortiz");
}

// The three studies share one stamp, so neither the date nor the place in the list tells them
// apart; only the id does. Birth date and weight differ for each patient, so a mix of two records
// would show.
TEST_F(FormStudyDataTest, CopyingAPatientTakesTheChosenStudysPatientWhereverItIsListed)
{
    struct Patient {
        const char* name;
        const char* surname;
        const char* birthDate;
        const char* weight;
        int id = 0;
    };
    Patient patients[] = {{"Ana", "Peña", "02/03/1960", "61"},
                          {"Luis", "Ortiz", "15/06/1970", "82"},
                          {"Eva", "Ruiz", "28/11/1985", "57"}};
    // Taken by reference so that the new id is written back into the array, where the second loop
    // looks it up.
    for (Patient& patient : patients)
        patient.id = addMeasuredStudy(
            patient.name, patient.surname, "20231124174000",
            [&patient](Ergo::PatientData& record) { record.birthDate = patient.birthDate; }, patient.weight, "1.70");
    showForNewTest();
    for (const Patient& patient : patients) {
        SCOPED_TRACE(patient.surname);
        // The copies follow one another in the same dialog, so each one also has to replace what
        // the previous patient left in the fields.
        ModalRunner<TFormOpenStudy> runner([&patient](TFormOpenStudy& list) {
            for (int i = 0; i < list.listStudies->topLevelItemCount(); ++i)
                if (list.listStudies->topLevelItem(i)->text(0).toInt() == patient.id)
                    list.listStudies->setCurrentItem(list.listStudies->topLevelItem(i));
            list.btOK->click();
        });
        dialog.SpeedButton3->click();
        EXPECT_EQ(dialog.edSurname->text(), patient.surname);
        EXPECT_EQ(dialog.edName->text(), patient.name);
        EXPECT_EQ(dialog.dtBirthDate->date(), QDate::fromString(patient.birthDate, "dd/MM/yyyy"));
        EXPECT_EQ(dialog.edPatientWeight->text(), patient.weight);
    }
}

// A default is not a fact: a patient nobody gave a birth date keeps none, and the study its training zone.
TEST_F(FormStudyDataTest, ABirthDateNobodyGaveStaysEmptyAndTheStudyKeepsItsTrainingZone)
{
    // The edit does nothing, so the patient record keeps no birth date.
    const int id = addMeasuredStudy(
        "Ana", "Peña", "20240305090503", [](Ergo::PatientData&) {}, "61", "1.62");
    TErgoStudy* study = database->openStudy(id);
    // These figures could not come from the empty age, which would give 220 and 187. Finding 170
    // and 145 on screen and in the accepted record therefore proves the stored zone was kept.
    study->setInfo("patient/trainingZoneMax", "170");
    study->setInfo("patient/trainingZoneSubMax", "145");
    ASSERT_TRUE(database->saveStudy(study));
    ASSERT_TRUE(database->closeStudy(study));
    const ExpectedBox ageQuestion{kAgeQuestion, MessageButtons::YesNo, MessageAnswer::Yes, "Atención"};

    showForEdit(id);
    EXPECT_EQ(dialog.edPatientTrainingZoneMax->text(), "170");
    EXPECT_EQ(dialog.edPatientTrainingZoneSubMax->text(), "145");
    // Passing through the empty date must not fill it in, nor produce an age that would replace
    // the zone.
    leave(dialog.dtBirthDate);
    notifier.expect(ageQuestion);
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // An empty text is stored, and not some default date shown by the editor.
    EXPECT_EQ(dialog.patientData().birthDate, "");
    EXPECT_EQ(dialog.studyData().patientAge, "");
    EXPECT_EQ(dialog.studyData().patientTrainingZoneMax, "170");
    EXPECT_EQ(dialog.studyData().patientTrainingZoneSubMax, "145");

    showForNewTest();
    typePatient("Ortiz", "Luis");
    leave(dialog.dtBirthDate);
    notifier.expect(ageQuestion);
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.patientData().birthDate, "");

    // Copied into a new test: the patient comes whole, still without a birth date or an age.
    showForNewTest();
    dialog.SBRecordEdit->click();
    dialog.DTPRecordDate->setDate(QDate(2020, 6, 15));
    // The dialog is first given a birth date and an age of 50, so that copying a patient without
    // them has something to clear.
    dialog.dtBirthDate->setDate(QDate(1970, 6, 15));
    leave(dialog.dtBirthDate);
    ASSERT_EQ(dialog.edPatientAge->text(), "50");
    {
        ModalRunner<TFormOpenStudy> runner([id](TFormOpenStudy& list) {
            for (int i = 0; i < list.listStudies->topLevelItemCount(); ++i)
                if (list.listStudies->topLevelItem(i)->text(0).toInt() == id)
                    list.listStudies->setCurrentItem(list.listStudies->topLevelItem(i));
            list.btOK->click();
        });
        dialog.SpeedButton3->click();
    }
    EXPECT_EQ(dialog.edSurname->text(), "Peña");
    EXPECT_EQ(dialog.edPatientWeight->text(), "61");
    // An age left at 50 would belong to the person entered before and not to Ana.
    EXPECT_TRUE(dialog.edPatientAge->text().isEmpty());
    typePatient("Peña", "Ana");
    notifier.expect(ageQuestion);
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.patientData().birthDate, "");
}

// The user selects the whole field and types the date over it, as the field shows dates or in digits.
TEST_F(FormStudyDataTest, ABirthDateTypedWholeIsThatDate)
{
    // Each case carries its own locale, because the order of day and month depends on it:
    // 3/12/1961 is 12 March in the American one. Whatever was typed, the record holds day, month
    // and year as 12/03/1961.
    struct Case {
        QLocale locale;
        const char* typed;
        const char* stored;
    };
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const Case cases[] = {
        {QLocale::c(), "12 Mar 1961", "12/03/1961"}, {QLocale::c(), "01/01/1970", "01/01/1970"},
        {QLocale::c(), "12 mar 1961", "12/03/1961"}, {QLocale::c(), "1961-03-12", "12/03/1961"},
        {spanish, "12/3/1961", "12/03/1961"},        {spanish, "01/01/1970", "01/01/1970"},
        {spanish, "12-03-1961", "12/03/1961"},       {american, "3/12/1961", "12/03/1961"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + c.locale.name().toStdString());
        // Set before showing, so that the field works in this locale. The fixture's destructor
        // undoes the last one.
        QLocale::setDefault(c.locale);
        showForNewTest();
        typePatient("Ortiz", "Luis");
        QWidget* field = typeBirthDate(c.typed);
        ASSERT_TRUE(field);
        dialog.btOK->click();
        // No message box is expected here, because leaving the birth date has already filled in
        // the age; otherwise the age question would come up.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.patientData().birthDate, c.stored);
        dialog.hide();
    }
}

// Three ways to fail: a day that does not exist, a year of two digits, which is refused rather
// than assigned a century, and a real date one day after the study.
TEST_F(FormStudyDataTest, ABirthDateThatIsNoDateOrFallsAfterTheStudyIsRefusedWithTheReason)
{
    struct Case {
        const char* typed;
        const char* reason;
    };
    const Case cases[] = {
        {"31/02/1970",
         "La fecha de nacimiento \"31/02/1970\" no es una fecha válida. Escríbala como en este ejemplo: "
         "15/6/1970"},
        {"12/3/61",
         "La fecha de nacimiento \"12/3/61\" no es una fecha válida. Escríbala como en este ejemplo: "
         "15/6/1970"},
        {"15/6/2020", "La fecha de nacimiento (15/6/2020) es posterior a la fecha del estudio (14/6/2020)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        showForNewTest();
        typePatient("Ortiz", "Luis");
        dialog.SBRecordEdit->click();
        // Fixes the study date the third case is measured against: 15/6/2020 is a valid date, but
        // one day too late.
        dialog.DTPRecordDate->setDate(QDate(2020, 6, 14));
        leave(dialog.DTPRecordDate);
        QWidget* field = typeBirthDate(c.typed);
        ASSERT_TRUE(field);
        EXPECT_TRUE(dialog.edPatientAge->text().isEmpty()) << "no age is counted from it";
        // Leaves the data page on purpose, so that the refusal has to bring it back and put the
        // focus in the birth date.
        dialog.PageControl1->setCurrentWidget(dialog.tsRisks);
        // The age is empty too, yet only this reason is expected: the birth date is checked before
        // the age is asked about.
        notifier.expect({c.reason});
        dialog.btOK->click();
        EXPECT_TRUE(notifier.allShown());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsData);
        EXPECT_EQ(QApplication::focusWidget(), field);
        dialog.hide();
    }
}

// The limits themselves are accepted, as 2 kg with 2,5 m shows. Empty fields are accepted too,
// since both measures are optional, but a lone comma or a zero counts as a value given and is
// refused.
TEST_F(FormStudyDataTest, WeightAndHeightShowTheirUnitsAndAValueNoPatientHasIsRefusedWithTheRange)
{
    struct Case {
        const char* weight;
        const char* height;
        const char* reason;  // none: accepted
        const char* storedWeight;
        const char* storedHeight;
    };
    const Case cases[] = {
        {"80", "178", "La altura debe estar entre 0,5 y 2,5 m.", "", ""},
        {"80", "0", "La altura debe estar entre 0,5 y 2,5 m.", "", ""},
        {"80", ",", "La altura debe estar entre 0,5 y 2,5 m.", "", ""},
        {"80", "0,4", "La altura debe estar entre 0,5 y 2,5 m.", "", ""},
        {"0", "1,78", "El peso debe estar entre 2 y 400 kg.", "", ""},
        {"1000", "1,78", "El peso debe estar entre 2 y 400 kg.", "", ""},
        {"80,5", "1,78", nullptr, "80.5", "1.78"},
        {"2", "2,5", nullptr, "2", "2.5"},
        {"", "", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weight) + " / " + c.height);
        showForNewTest();
        // Needed for the focus check below, since focusWidget() answers only for an active window.
        QApplication::setActiveWindow(&dialog);
        auto* weightUnit = dialog.findChild<QLabel*>("lbWeightUnit");
        auto* heightUnit = dialog.findChild<QLabel*>("lbHeightUnit");
        ASSERT_TRUE(weightUnit && heightUnit);
        EXPECT_EQ(weightUnit->text(), "kg");
        EXPECT_EQ(heightUnit->text(), "m");
        typePatient("Ortiz", "Luis");
        dialog.edPatientAge->setText("40");
        dialog.edPatientWeight->setText(c.weight);
        dialog.edPatientHeight->setText(c.height);
        if (c.reason) notifier.expect({c.reason});
        dialog.btOK->click();
        EXPECT_TRUE(notifier.allShown());
        EXPECT_EQ(dialog.isVisible(), c.reason != nullptr);
        if (c.reason) {
            // The field expected to take the focus is worked out from the message: one that speaks
            // of "altura" belongs to the height, the others to the weight.
            QLineEdit* field = QString(c.reason).contains("altura") ? dialog.edPatientHeight : dialog.edPatientWeight;
            EXPECT_EQ(QApplication::focusWidget(), field);
        } else {
            // What is stored has the decimal point again: 80,5 on screen becomes 80.5.
            EXPECT_EQ(dialog.studyData().patientWeight, c.storedWeight);
            EXPECT_EQ(dialog.studyData().patientHeight, c.storedHeight);
        }
        dialog.hide();
    }
}

// Studies keep kilograms and metres whatever the user works in.
TEST_F(FormStudyDataTest, WithSpeedsInMilesAnHourWeightAndHeightAreInPoundsAndInches)
{
    // The unit of the treadmill speed also decides the units of weight and height. It is written
    // before the dialog is shown, so that the labels and values come up converted.
    database->writeConfig("workingUnits/treadmillSpeed", "mph");
    const int id = addMeasuredStudy(
        "Ana", "Peña", "20240305090503", [](Ergo::PatientData&) {}, "80", "1.8");
    showForEdit(id);
    EXPECT_EQ(dialog.findChild<QLabel*>("lbWeightUnit")->text(), "lb");
    EXPECT_EQ(dialog.findChild<QLabel*>("lbHeightUnit")->text(), "in");
    // 80 kg is 176.37 lb, shown as 176,4, and 1.8 m is 70.87 in, shown as 70,9.
    EXPECT_EQ(dialog.edPatientWeight->text(), "176,4");
    EXPECT_EQ(dialog.edPatientHeight->text(), "70,9");
    // Taken from the stored 80 and 1.8. Worked out from the rounded figures on screen it would be
    // 24,67.
    EXPECT_EQ(dialog.edIMC->text(), "24,69");
    dialog.edPatientAge->setText("40");
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Converting the displayed 176,4 back would give 80.01, so the dialog has to keep the original
    // text of a field nobody edited.
    EXPECT_EQ(dialog.studyData().patientWeight, "80") << "an untouched value is not rounded";
    EXPECT_EQ(dialog.studyData().patientHeight, "1.8");

    dialog.show();
    dialog.edPatientAge->setText("40");
    // A height in centimetres is refused here as well. The metric limits of 0.5 and 2.5 m are 19.7
    // and 98.4 in, which the message gives as 20 and 98.
    dialog.edPatientHeight->setText("178");
    notifier.expect({"La altura debe estar entre 20 y 98 in."});
    dialog.btOK->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.edPatientWeight->setText("150");
    dialog.edPatientHeight->setText("70");
    leave(dialog.edPatientHeight);
    EXPECT_EQ(dialog.edIMC->text(), "21,52");
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // An edited value is converted: 150 lb is 68.04 kg and 70 in is 1.778 m, whose index is the
    // 21,52 seen above.
    EXPECT_EQ(dialog.studyData().patientWeight, "68.04");
    EXPECT_EQ(dialog.studyData().patientHeight, "1.778");
}

// A factor has three states, so with nothing stated neither button is checked; a row starting at
// "no" would record an answer nobody gave. Clicking one row must leave the others as they were.
TEST_F(FormStudyDataTest, RiskRowsShowOnlyWhatWasStatedAndKeepTheRest)
{
    const std::vector<RiskFactorData> table = database->getRiskFactorTable();
    ASSERT_EQ(table.size(), 16u);
    dialog.setRiskFactors(table);
    showForNewTest();
    for (int i = 0; i < 16; ++i) {
        const QString index = QString::number(i);
        auto* yes = dialog.findChild<QRadioButton*>("rbYes" + index);
        auto* no = dialog.findChild<QRadioButton*>("rbNo" + index);
        ASSERT_TRUE(yes && no) << i;
        EXPECT_FALSE(yes->isChecked()) << i;
        EXPECT_FALSE(no->isChecked()) << i;
        EXPECT_EQ(dialog.findChild<QLabel*>("lbRiskName" + index)->toolTip().toStdString(), table[i].name);
        // Rows are 23 pixels apart but 24 high, so each overlaps the next by one: row 2 starts at
        // 46 and row 1 ends there.
        EXPECT_EQ(dialog.findChild<QWidget*>("panelRisk" + index)->geometry(), QRect(3, 23 * i, 611, 24));
        EXPECT_EQ(dialog.findChild<QLineEdit*>("edComment" + index)->width(), 325);
    }
    for (const RiskFactorData& factor : dialog.getRiskFactors())
        EXPECT_EQ(factor.state, RiskFactorData::NOT_STATED) << factor.name;

    // Confirms that the fixed index used below still points to the intended factor.
    ASSERT_EQ(table[14].name, "Marcapasos");
    dialog.findChild<QRadioButton*>("rbYes14")->click();
    dialog.findChild<QRadioButton*>("rbNo0")->click();
    EXPECT_EQ(dialog.getRiskFactors()[14].state, RiskFactorData::YES);
    EXPECT_EQ(dialog.getRiskFactors()[0].state, RiskFactorData::NO);
    EXPECT_EQ(dialog.getRiskFactors()[1].state, RiskFactorData::NOT_STATED);
    EXPECT_EQ(dialog.getRiskFactors()[14].name, "Marcapasos");

    // Shorter, longer and empty lists, and comments with accents, quotes and 500 characters.
    std::vector<RiskFactorData> odd(20, RiskFactorData{"Otro", RiskFactorData::NO, std::string(500, 'x')});
    odd[3].comment = "«ñandú» \"sí\" 'no'";
    dialog.setRiskFactors(odd);
    // Two buttons for each of the 20 new rows. The 16 old rows must be gone as soon as the list is
    // set, because rows merely waiting to be deleted would still be counted.
    EXPECT_EQ(dialog.findChildren<QRadioButton*>().size(), 40);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edComment3")->text(), QString::fromUtf8("«ñandú» \"sí\" 'no'"));
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbNo19")->isChecked());
    // Long comments come back whole; the rows do not cut them.
    EXPECT_EQ(dialog.getRiskFactors()[0].comment.size(), 500u);
    dialog.setRiskFactors({});
    EXPECT_TRUE(dialog.findChildren<QRadioButton*>().isEmpty());
    EXPECT_TRUE(dialog.getRiskFactors().empty());
}

// While a comment has the focus, Escape and Enter belong to it: Escape brings back the text it
// had, Enter keeps the new one and leaves the field. Elsewhere Escape closes the dialog as
// cancelled.
TEST_F(FormStudyDataTest, EscapeAndEnterInACommentStayInTheDialogAndEscapeElsewhereCancels)
{
    std::vector<RiskFactorData> factors = database->getRiskFactorTable();
    factors[2].comment = "desde 2010";
    dialog.setRiskFactors(factors);
    showForEdit(addStudy("Ana", "Peña", "20240305090503"), dialog.tsRisks);
    QApplication::setActiveWindow(&dialog);
    auto* comment = dialog.findChild<QLineEdit*>("edComment2");
    comment->setFocus();
    // OK gives up being the default button while a comment is edited; otherwise Enter would accept
    // the whole dialog.
    EXPECT_FALSE(dialog.btOK->isDefault());
    comment->setText("desde 2015");
    QTest::keyClick(comment, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(comment->text(), "desde 2010");
    EXPECT_EQ(dialog.getRiskFactors()[2].comment, "desde 2010");

    comment->setFocus();
    comment->setText("desde 2015");
    QTest::keyClick(comment, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Enter must move the focus off the comment. That also gives OK its default role back, as
    // checked below.
    EXPECT_NE(QApplication::focusWidget(), comment);
    EXPECT_EQ(dialog.getRiskFactors()[2].comment, "desde 2015");
    EXPECT_TRUE(dialog.btOK->isDefault());

    auto* next = dialog.findChild<QLineEdit*>("edComment3");
    // A comment takes the focus once more before Cancel does, to show that its hold on Escape ends
    // when it is left.
    next->setFocus();
    dialog.btCancel->setFocus();
    QTest::keyClick(dialog.btCancel, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The indication memo keeps one line and the treatment memo two. A line break beyond that becomes
// a space, so three medicines end up as one on the first line and two on the second.
TEST_F(FormStudyDataTest, AddPutsThePickedItemOnANewLineWithinTheMemosLimits)
{
    // The table names do not match the boxes: the treatment table fills cbIndication and the
    // medication table fills cbTreatment. They are filled before showing, so that the lists offer
    // these items.
    ergoDatabase->getTreatmentTable().clear();
    ergoDatabase->getTreatmentTable().add("Dolor precordial");
    ergoDatabase->getTreatmentTable().add("Control ergométrico");
    ergoDatabase->getMedicationTable().clear();
    for (const char* item : {"Atenolol", "Aspirina", "Enalapril"})
        ergoDatabase->getMedicationTable().add(item);
    showForNewTest();

    dialog.btAddIndication->click();
    EXPECT_TRUE(dialog.memoIndication->toPlainText().isEmpty()) << "nothing picked";
    dialog.cbIndication->setCurrentIndex(0);
    dialog.btAddIndication->click();
    dialog.cbIndication->setCurrentIndex(1);
    dialog.btAddIndication->click();
    EXPECT_EQ(dialog.memoIndication->toPlainText(), "Dolor precordial Control ergométrico");
    for (int i = 0; i < 3; ++i) {
        dialog.cbTreatment->setCurrentIndex(i);
        dialog.btAddTreatment->click();
    }
    EXPECT_EQ(dialog.memoTreatment->toPlainText(), "Atenolol\nAspirina Enalapril");

    // Pasted: 500 characters over many lines keep the limits on leaving and on OK.
    QString pasted;
    for (int i = 0; i < 50; ++i)
        pasted += "linea" + QString::number(i) + "\n";
    pasted += QString(500, 'x');
    // The limits are 80, 150 and 80 characters. The length is cut as soon as the text is set,
    // while the line breaks are checked after the memo has been left.
    for (auto [memo, length] : {std::pair{dialog.memoIndication, 80}, std::pair{dialog.memoTreatment, 150},
                                std::pair{dialog.memoComments, 80}}) {
        memo->setPlainText(pasted);
        EXPECT_EQ(memo->toPlainText().size(), length);
        leave(memo);
        EXPECT_LE(memo->toPlainText().count('\n'), memo == dialog.memoTreatment ? 1 : 0);
        EXPECT_LE(memo->toPlainText().size(), length);
    }
}

// Accepting the editor rewrites both the table on disk and the box in the dialog, and leaving it
// without OK touches neither. A failed save is reported, but the box still gets the new item.
TEST_F(FormStudyDataTest, TheReferenceEditorRewritesItsTableAndTheListOrChangesNothing)
{
    ergoDatabase->getPlansTable().clear();
    // Every tenth entry is empty and the rest repeat after 500. The count of 1000 below shows that
    // the list drops neither blanks nor duplicates.
    for (int i = 0; i < 1000; ++i)
        ergoDatabase->getPlansTable().add(i % 10 == 0 ? "" : ("Plan " + std::to_string(i % 500)).c_str());
    ergoDatabase->getTreatmentTable().clear();
    ergoDatabase->getTreatmentTable().add("Dolor precordial");
    ergoDatabase->saveAuxTables();
    showForNewTest();
    EXPECT_EQ(dialog.cbInstitutionName->count(), 1000);
    const std::string file = ergoDatabase->getDataFolder() + "/AUXTABLES";
    // Makes a handler that checks the editor's title, adds one item, confirms it and accepts. The
    // title shows that the button opened the editor for the right table.
    const auto add = [](const char* title, const char* item) {
        return [title, item](TFormAuxConfig& editor) {
            EXPECT_EQ(editor.windowTitle(), title);
            editor.btAdd->click();
            editor.edAuxItem->setText(item);
            editor.sbCheck->click();
            editor.btOK->click();
        };
    };

    // This text is not in the list, so it could easily be lost when the list is rebuilt; it must
    // still be there afterwards.
    dialog.cbInstitutionName->setEditText("OSDE");
    {
        ModalRunner<TFormAuxConfig> runner(add("Convenio:", "IOMA"));
        dialog.referenceButtons[0]->click();
        EXPECT_TRUE(runner.answered());
    }
    EXPECT_EQ(dialog.cbInstitutionName->count(), 1001);
    EXPECT_EQ(dialog.cbInstitutionName->currentText(), "OSDE");
    EXPECT_NE(readFileBytes(file).find("IOMA"), std::string::npos);

    dialog.cbIndication->setCurrentIndex(0);
    {
        ModalRunner<TFormAuxConfig> runner(add("Indicaciones/motivo", "Disnea"));
        dialog.referenceButtons[3]->click();
    }
    EXPECT_EQ(dialog.cbIndication->count(), 2);
    // In contrast to the typed institution name, an item picked in the indication box is not kept
    // after the rebuild.
    EXPECT_EQ(dialog.cbIndication->currentIndex(), -1);
    EXPECT_TRUE(dialog.cbIndication->currentText().isEmpty());

    const std::string saved = readFileBytes(file);
    {
        // The handler deletes but never presses OK, so the file must stay the same byte for byte.
        ModalRunner<TFormAuxConfig> runner([](TFormAuxConfig& editor) { editor.btDelete->click(); });
        dialog.referenceButtons[3]->click();
    }
    EXPECT_EQ(readFileBytes(file), saved);
    EXPECT_EQ(dialog.cbIndication->count(), 2);

    // A save that fails is said; the list still offers what was accepted.
    blockAuxTables(*ergoDatabase);
    const std::string failure = auxTablesFailure(*ergoDatabase);
    // An empty text would mean the save was not blocked after all, and the rest of the test would
    // prove nothing.
    ASSERT_FALSE(failure.empty());
    notifier.expect({failure});
    {
        ModalRunner<TFormAuxConfig> runner(add("Solicitante:", "Dra. Gómez"));
        TraceLines trace;
        dialog.referenceButtons[2]->click();
        EXPECT_TRUE(trace.has("TFormStudyData.Error al guardar las tablas de referencia: " + failure));
    }
    // The new item is the last in the list, although it could not be saved.
    EXPECT_EQ(dialog.cbReferringDoctorName->findText("Dra. Gómez"), dialog.cbReferringDoctorName->count() - 1);
    // remove_all takes a file or a folder with its contents, so the path is cleared whatever
    // stands there.
    std::filesystem::remove_all(file);
}

// The wheel event goes to the dialog itself and not to the scroll area, which is what a pointer
// outside the rows amounts to.
TEST_F(FormStudyDataTest, TheWheelScrollsTheRiskRowsFromAnywhereOnTheirPage)
{
    dialog.setRiskFactors(std::vector<RiskFactorData>(60, RiskFactorData{"Otro", RiskFactorData::NOT_STATED, ""}));
    showForEdit(addStudy("Ana", "Peña", "20240305090503"), dialog.tsRisks);
    dialog.resize(700, 400);
    QScrollBar* bar = dialog.sbRisks->verticalScrollBar();
    // Guards the test: if all 60 rows fitted, the bar could not move and the final check would say
    // nothing about the wheel.
    ASSERT_GT(bar->maximum(), 0);
    // An angle of -120 is one notch towards the user, and it should move the bar by exactly one
    // single step.
    QWheelEvent down(QPointF(5, 5), dialog.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&dialog, &down);
    EXPECT_EQ(bar->value(), bar->singleStep());
}

TEST_F(FormStudyDataTest, ShowLeadsOpensTheLeadPlacementOverTheDialog)
{
    // The window has the dialog as its Qt parent, which deletes it. It gets a function and not a
    // text, so it can ask for the protocol name in force at the time.
    auto* leads = new TFormDerivationImage(&dialog, [this] { return dialog.protocolName().toStdString(); });
    dialog.setDerivationImage(leads);
    showForNewTest();
    // The checks sit inside the handler because the window is open only while it runs. answered()
    // then proves that it ran, since otherwise they would be skipped unnoticed.
    ModalRunner<TFormDerivationImage> runner([this](TFormDerivationImage& shown) {
        EXPECT_TRUE(shown.isModal());
        EXPECT_TRUE(dialog.isVisible());
    });
    dialog.Button1->click();
    EXPECT_TRUE(runner.answered());
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace form_study_data_test
