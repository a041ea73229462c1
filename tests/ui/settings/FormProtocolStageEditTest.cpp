// The stage editor through its widgets: what it shows for each protocol type
// and working unit, what "Aceptar" reads back into the fields, each refusal
// keeping the dialog open on its field with the later fields unread, and
// "Cancelar" storing nothing.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "support/ScriptedNotifier.h"
#include "support/WindowTestSettings.h"
#include "ui/settings/FormProtocolStageEdit.h"

namespace form_protocol_stage_edit_test {

// Texts in failure messages as a reader reads them.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One dialog object serves a whole test, and many tests show it several times, so showStage() has
// to refill it completely. GoogleTest builds the fixture's members before SetUp() runs: the dialog
// exists before the registry is reset, so units and values count only if they are taken when it is
// shown.
class FormProtocolStageEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(std::getenv("OSTRELINE_REGISTRY"));
        writeWindowTestSettings();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        // Numbers are shown with the default locale's decimal separator, so it is fixed to the C
        // locale here; otherwise an expected "3.5" would depend on the machine running the tests.
        QLocale::setDefault(QLocale::c());
    }

    void TearDown() override
    {
        // The default locale belongs to the whole process. A test that switches it to Spanish
        // would otherwise change the texts seen by the tests that run after it.
        QLocale::setDefault(QLocale::c());
        ergoDatabase = nullptr;
    }

    // A treadmill stage as the caller fills the dialog, shown.
    void showStage(int type, double speed = 3.5, double incline = 12, double mets = 0, double workload = 0)
    {
        // The public fields are both input and output: they are filled before show(), and
        // "Aceptar" writes the widgets back into them. Every field is set on each call, so values
        // read by an earlier case cannot leak into the next one. The print flag starts on and the
        // blood pressure flag off, which lets a test flip both.
        dialog.protocolType = type;
        dialog.phase = TErgoProtocolStage::EXERCISE;
        dialog.duration = 180;
        dialog.speed = speed;
        dialog.incline = incline;
        dialog.mets = mets;
        dialog.workload = workload;
        dialog.comment = "Etapa 2";
        dialog.print = true;
        dialog.bloodPressure = false;
        dialog.show();
    }

    std::unique_ptr<TVclErgoDatabase> database;
    ScriptedNotifier notifier;
    TFormProtocolStageEdit dialog;
};

// All four types get the same non-zero values, so an empty text can only come from the protocol
// type. For example, workload 75 shows as "75.0" on the ergometer and stays blank on the
// treadmill, where speed 3.5 and incline 12 show as "3.5" and "12.0".
TEST_F(FormProtocolStageEditTest, ShowsOnlyTheValuesOfTheProtocolsMachine)
{
    struct Case {
        int type;
        const char* speed;
        const char* incline;
        const char* mets;
        const char* workload;
        bool treadmillFields;
        bool workloadField;
    };
    const Case cases[] = {
        {TErgoProtocol::TREADMILL, "3.5", "12.0", "5.0", "", true, false},
        {TErgoProtocol::ERGOMETER, "", "", "", "75.0", false, true},
        {TErgoProtocol::ECG, "", "", "", "", false, false},
        {TErgoProtocol::GENERIC, "", "", "", "", false, false},
    };
    for (const Case& c : cases) {
        showStage(c.type, 3.5, 12, 5, 75);
        EXPECT_EQ(dialog.edSpeed->text(), c.speed) << c.type;
        EXPECT_EQ(dialog.edIncline->text(), c.incline) << c.type;
        EXPECT_EQ(dialog.tbMets->text(), c.mets) << c.type;
        EXPECT_EQ(dialog.edWorkload->text(), c.workload) << c.type;
        // The array mixes line edits and labels, and the initializer list needs one common element
        // type, hence the casts to QWidget*. The labels are checked too, because a disabled field
        // is expected to have its caption and units disabled with it.
        for (QWidget* widget : {static_cast<QWidget*>(dialog.edSpeed), static_cast<QWidget*>(dialog.lbSpeed),
                                static_cast<QWidget*>(dialog.lbSpeedUnits), static_cast<QWidget*>(dialog.edIncline),
                                static_cast<QWidget*>(dialog.lbInclineUnits), static_cast<QWidget*>(dialog.tbMets)})
            EXPECT_EQ(widget->isEnabled(), c.treadmillFields) << c.type << " " << widget->objectName().toStdString();
        for (QWidget* widget : {static_cast<QWidget*>(dialog.edWorkload), static_cast<QWidget*>(dialog.lbWorkload),
                                static_cast<QWidget*>(dialog.lbWorkloadUnits)})
            EXPECT_EQ(widget->isEnabled(), c.workloadField) << c.type << " " << widget->objectName().toStdString();
        EXPECT_EQ(dialog.edDuration->text(), "03:00");
        EXPECT_EQ(dialog.phaseButtons->checkedId(), TErgoProtocolStage::EXERCISE);
        EXPECT_EQ(dialog.edComment->text(), "Etapa 2");
        EXPECT_TRUE(dialog.cbPrintStageEnd->isChecked());
        EXPECT_FALSE(dialog.cbTakeBP->isChecked());
        dialog.hide();
    }
}

// Zero METS stands for automatic, shown as an empty field with a placeholder. The first stage
// shows "5.0" so that the second one proves the old text is cleared; a dialog that merely skipped
// writing a zero would still show "5.0".
TEST_F(FormProtocolStageEditTest, AutomaticMetsShowTheAutoHintEvenAfterAStageWithMets)
{
    showStage(TErgoProtocol::TREADMILL, 3, 0, 5);
    EXPECT_EQ(dialog.tbMets->text(), "5.0");
    dialog.hide();
    showStage(TErgoProtocol::TREADMILL, 3, 0, 0);
    EXPECT_EQ(dialog.tbMets->text(), "");
    EXPECT_EQ(dialog.tbMets->placeholderText(), "Auto");
}

TEST_F(FormProtocolStageEditTest, ShowsTheWorkingUnitsAndTheUsersDecimalSeparator)
{
    // Unit and locale are both changed before showStage(), since the texts are made when the
    // dialog is shown. The speed goes in as 1.7 and comes back as 1.7 under "mph": the dialog
    // labels the value with the unit and converts nothing, so the caller must pass it in the
    // working unit.
    SettingsStore().writeConfig("workingUnits/treadmillSpeed", "mph");
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    showStage(TErgoProtocol::TREADMILL, 1.7, 10);
    EXPECT_EQ(dialog.lbSpeedUnits->text(), "mph");
    EXPECT_EQ(dialog.lbInclineUnits->text(), "%");
    EXPECT_EQ(dialog.lbWorkloadUnits->text(), "kgm/min");
    EXPECT_EQ(dialog.edSpeed->text(), "1,7");
    // What it shows it reads back.
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.speed, 1.7);
    EXPECT_DOUBLE_EQ(dialog.incline, 10);
}

TEST_F(FormProtocolStageEditTest, OkReadsEveryFieldOfATreadmillStage)
{
    struct Case {
        const char* duration;
        const char* speed;
        const char* mets;
        double durationRead;
        double speedRead;
        double metsRead;
    };
    // Durations are minutes and seconds read as seconds: "08:09" is 8 x 60 + 9 = 489, and minutes
    // may pass 59, so "75:00" gives 4500. Both comma and point work as decimal separator even in
    // the C locale, spaces around a number are ignored, a speed of 0 is accepted and empty METS
    // read as 0.
    const Case cases[] = {
        {"08:09", "3,5", "", 489, 3.5, 0},
        {"75:00", "3.5", "1", 4500, 3.5, 1},
        {"99:59", " 3.5 ", "1,5", 5999, 3.5, 1.5},
        {"00:01", "0", "12", 1, 0, 12},
    };
    for (const Case& c : cases) {
        showStage(TErgoProtocol::TREADMILL);
        dialog.edDuration->setText(c.duration);
        dialog.edSpeed->setText(c.speed);
        dialog.tbMets->setText(c.mets);
        dialog.edIncline->setText("2,5");
        dialog.edComment->setText("Nueva");
        // Phase, comment and both check boxes are set to something other than what showStage()
        // filled in, so a field that is not read back fails the test.
        dialog.phaseButtons->button(TErgoProtocolStage::RECOVERY)->setChecked(true);
        dialog.cbPrintStageEnd->setChecked(false);
        dialog.cbTakeBP->setChecked(true);
        dialog.btOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.duration;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.duration, c.durationRead) << c.duration;
        EXPECT_DOUBLE_EQ(dialog.speed, c.speedRead) << c.speed;
        EXPECT_DOUBLE_EQ(dialog.mets, c.metsRead) << c.mets;
        EXPECT_DOUBLE_EQ(dialog.incline, 2.5);
        EXPECT_EQ(dialog.comment, "Nueva");
        EXPECT_EQ(dialog.phase, TErgoProtocolStage::RECOVERY);
        EXPECT_FALSE(dialog.print);
        EXPECT_TRUE(dialog.bloodPressure);
    }
}

TEST_F(FormProtocolStageEditTest, ARefusedValueKeepsTheDialogOpenOnItsFieldWithTheLaterFieldsUnread)
{
    struct Case {
        int type;
        const char* objectName;
        const char* text;
        const char* message;
    };
    const char* duration = "Debe ingresar un valor válido para la duración";
    const char* speed = "Debe ingresar un valor válido para la velocidad";
    const char* mets = "Debe ingresar un valor válido para el campo METS";
    const char* incline = "Debe ingresar un valor válido para la inclinación";
    const char* workload = "Debe ingresar un valor válido para la carga de trabajo";
    // The rows mark the limits of each field. A duration must be above zero with seconds below 60,
    // so "02:60" fails. Numbers must be finite, not negative and without trailing text; "1e400" is
    // too large for a double. METS may be empty but not below 1, so "0.5" fails in both notations.
    // The generic type has no machine values, yet its duration is still checked.
    const Case cases[] = {
        {TErgoProtocol::TREADMILL, "edDuration", "", duration},
        {TErgoProtocol::TREADMILL, "edDuration", "00:00", duration},
        {TErgoProtocol::TREADMILL, "edDuration", "02:60", duration},
        {TErgoProtocol::GENERIC, "edDuration", "00:00", duration},
        {TErgoProtocol::TREADMILL, "edSpeed", "", speed},
        {TErgoProtocol::TREADMILL, "edSpeed", "3.5abc", speed},
        {TErgoProtocol::TREADMILL, "edSpeed", "3,5,0", speed},
        {TErgoProtocol::TREADMILL, "edSpeed", "-1", speed},
        {TErgoProtocol::TREADMILL, "edSpeed", "1e400", speed},
        {TErgoProtocol::TREADMILL, "edSpeed", "nan", speed},
        {TErgoProtocol::TREADMILL, "edSpeed", "inf", speed},
        {TErgoProtocol::TREADMILL, "tbMets", "0.5", mets},
        {TErgoProtocol::TREADMILL, "tbMets", "0,5", mets},
        {TErgoProtocol::TREADMILL, "tbMets", "auto", mets},
        {TErgoProtocol::TREADMILL, "edIncline", "", incline},
        {TErgoProtocol::TREADMILL, "edIncline", "-0.1", incline},
        {TErgoProtocol::ERGOMETER, "edWorkload", "", workload},
        {TErgoProtocol::ERGOMETER, "edWorkload", "50 W", workload},
        {TErgoProtocol::ERGOMETER, "edWorkload", "-5", workload},
    };
    for (const Case& c : cases) {
        showStage(c.type, 4, 10, 0, 50);
        dialog.edComment->setText("sin leer");
        // The field is looked up by its Qt object name, so renaming a widget in the dialog breaks
        // this table at run time and not when it is compiled.
        dialog.findChild<QLineEdit*>(c.objectName)->setText(c.text);
        notifier.expect({c.message});
        dialog.btOK->click();
        EXPECT_TRUE(notifier.allShown()) << c.objectName << " '" << c.text << "'";
        EXPECT_TRUE(dialog.isVisible()) << c.objectName << " '" << c.text << "'";
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>(c.objectName)) << c.text;
        // The comment is read after all the checked values. Still finding "Etapa 2" here shows
        // that reading stopped at the refused field and did not go on to "sin leer".
        EXPECT_EQ(dialog.comment, "Etapa 2") << c.objectName << " '" << c.text << "'";
        // Closes the dialog without reading anything, so the next case shows it again from a
        // closed state.
        dialog.reject();
    }
}

// Fields are read in the order speed, METS, incline, each one stored as soon as it passes. Speed
// 6.5 is therefore kept when METS "0.5" is refused, while incline stays at 10. The bad incline "x"
// gets no message of its own because reading ends at the first refusal. Callers must take the
// fields only after an accepted result.
TEST_F(FormProtocolStageEditTest, ALaterRefusedValueLeavesTheEarlierOnesRead)
{
    showStage(TErgoProtocol::TREADMILL, 4, 10);
    dialog.edSpeed->setText("6,5");
    dialog.tbMets->setText("0.5");
    dialog.edIncline->setText("x");
    notifier.expect({"Debe ingresar un valor válido para el campo METS"});
    dialog.btOK->click();
    EXPECT_DOUBLE_EQ(dialog.speed, 6.5);
    EXPECT_DOUBLE_EQ(dialog.incline, 10);
}

// Every kind of input is changed first: text, number, phase and check box. The fields must then
// still hold what showStage() put there, for example 180 seconds and not the 300 of "05:00".
TEST_F(FormProtocolStageEditTest, CancelStoresNothing)
{
    showStage(TErgoProtocol::TREADMILL, 4, 10);
    dialog.edDuration->setText("05:00");
    dialog.edSpeed->setText("7");
    dialog.edComment->setText("otra");
    dialog.phaseButtons->button(TErgoProtocolStage::REST)->setChecked(true);
    dialog.cbTakeBP->setChecked(true);
    dialog.btCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.duration, 180);
    EXPECT_EQ(dialog.speed, 4);
    EXPECT_EQ(dialog.comment, "Etapa 2");
    EXPECT_EQ(dialog.phase, TErgoProtocolStage::EXERCISE);
    EXPECT_FALSE(dialog.bloodPressure);
}

}  // namespace

}  // namespace form_protocol_stage_edit_test
