// The stage summary editor through its widgets: what it shows for a stage,
// what "Aceptar" reads back, each refusal keeping the dialog open on its
// field, the double product following the reading, the duration trace, a
// stage without a reading and a grid of only the loaded leads.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "signal/core/BufferedSignal.h"
#include "signal/core/Channel.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/dialogs/FormSummaryEdit.h"

namespace form_summary_edit_test {

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The position is the lead's channel number in the signal. CM5 comes last, at 12, which lets the
// tests load the first twelve and leave it out.
const char* const leadNames[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "CM5"};

class FormSummaryEditTest : public ::testing::Test {
protected:
    FormSummaryEditTest() : signal(256, 1024, 13, 250)
    {
        for (int lead = 0; lead < 13; ++lead)
            signal.getChannel(lead)->setName(leadNames[lead]);
    }

    // The settings left by an earlier test are removed and fresh ones written before the database
    // is made. The environment variable has to be set, since a path cannot be built from a null
    // pointer. The C locale fixes the decimal point for the expected texts.
    void SetUp() override
    {
        std::filesystem::remove(std::getenv("OSTRELINE_REGISTRY"));
        writeWindowTestSettings();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        QLocale::setDefault(QLocale::c());
    }

    // The default locale belongs to the whole process, and one test switches it to Spanish. The
    // global pointer is cleared before the fixture destroys the database it refers to.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        ergoDatabase = nullptr;
    }

    // An exercise stage with its reading, the first twelve leads loaded.
    void showStage(int type = TErgoProtocol::TREADMILL, bool hasReading = true)
    {
        // The values go in before show(), which is when the widgets are filled from them.
        dialog.protocolType = type;
        dialog.duration = 180;
        dialog.speed = 5.5;
        dialog.incline = 12;
        dialog.workload = 75;
        dialog.mets = 7.2;
        dialog.heartRate = 130;
        dialog.systolic = 150;
        dialog.diastolic = 85;
        // Agrees with the reading above: 130 beats times 150 of systolic pressure is 19500.
        dialog.doubleProduct = 19500;
        dialog.comment = "Etapa 2";
        dialog.signal = &signal;
        dialog.hasReading = hasReading;
        dialog.leads = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        for (int lead = 0; lead < TFormSummaryEdit::leadCount; ++lead) {
            // A different level for each lead, so a value shown or read in the wrong column is
            // noticed: lead 2 has -1.0, lead 5 has -2.5.
            dialog.stLevel[static_cast<std::size_t>(lead)] = -0.5 * lead;
            dialog.stSlope[static_cast<std::size_t>(lead)] = 1.5;
        }
        dialog.show();
    }

    // Row 0 holds the lead names and column 0 the row titles, so lead n stands in column n + 1.
    QString cell(int row, int column) const { return dialog.gridST->item(row, column)->text(); }

    std::unique_ptr<TVclErgoDatabase> database;
    TBufferedSignal<short> signal;
    ScriptedNotifier notifier;
    // Declared after the signal that it points to, so it is destroyed first.
    TFormSummaryEdit dialog;
};

TEST_F(FormSummaryEditTest, ShowsTheStageWithOnlyItsMachinesLoadsAndTheLoadedLeads)
{
    struct Case {
        int type;
        const char* speed;
        const char* workload;
        bool treadmill;
        bool ergometer;
    };
    // The stage carries both a speed and a workload in each case. Which of them is shown and
    // enabled depends on the protocol type, and a plain ECG has neither.
    const Case cases[] = {
        {TErgoProtocol::TREADMILL, "5.5", "", true, false},
        {TErgoProtocol::ERGOMETER, "", "75.0", false, true},
        {TErgoProtocol::ECG, "", "", false, false},
    };
    for (const Case& c : cases) {
        showStage(c.type);
        EXPECT_EQ(dialog.edDuration->text(), "03:00");
        EXPECT_EQ(dialog.edSpeed->text(), c.speed) << c.type;
        EXPECT_EQ(dialog.edWorkload->text(), c.workload) << c.type;
        EXPECT_EQ(dialog.edSpeed->isEnabled(), c.treadmill);
        EXPECT_EQ(dialog.edIncline->isEnabled(), c.treadmill);
        EXPECT_EQ(dialog.edWorkload->isEnabled(), c.ergometer);
        EXPECT_EQ(dialog.edMETS->text(), "7.2");
        EXPECT_EQ(dialog.edBPM->text(), "130");
        EXPECT_EQ(dialog.edSysBP->text(), "150");
        EXPECT_EQ(dialog.edDiaBP->text(), "85");
        EXPECT_EQ(dialog.edDP->text(), "19500");
        EXPECT_FALSE(dialog.edDP->isEnabled());
        EXPECT_EQ(dialog.lbSpeedUnits->text(), "km/h");
        // CM5 was not loaded: no column for it, whatever the signal holds.
        ASSERT_EQ(dialog.gridST->columnCount(), 13);
        EXPECT_EQ(cell(1, 0), "Nivel");
        EXPECT_EQ(cell(2, 0), "Pendiente");
        EXPECT_EQ(cell(0, 1), "I");
        EXPECT_EQ(cell(0, 12), "V6");
        // Column 3 is lead 2, with -0.5 times 2.
        EXPECT_EQ(cell(1, 3), "-1.0");
        EXPECT_EQ(cell(2, 12), "1.5");
        // Hidden so that the next showStage() really shows the dialog again and refills it for
        // another type.
        dialog.hide();
    }
}

TEST_F(FormSummaryEditTest, OkReadsEveryFieldWithEitherDecimalSeparator)
{
    struct Case {
        const char* duration;
        const char* speed;
        const char* mets;
        const char* stLevel;
        double durationRead;
        double speedRead;
        double metsRead;
        double stLevelRead;
    };
    // Minutes may pass 59 and take three digits: 75:00 is 4500 seconds and 120:30 is 7230. Empty
    // METS are read as 0, and spaces around a level are ignored.
    const Case cases[] = {
        {"03:00", "5,5", "", "-1,5", 180, 5.5, 0, -1.5},
        {"75:00", "5.5", "8,5", " 2.5 ", 4500, 5.5, 8.5, 2.5},
        {"120:30", "0", "10", "0", 7230, 0, 10, 0},
    };
    for (const Case& c : cases) {
        showStage();
        dialog.edDuration->setText(c.duration);
        dialog.edSpeed->setText(c.speed);
        dialog.edIncline->setText("2,5");
        dialog.edMETS->setText(c.mets);
        dialog.edBPM->setText("140");
        dialog.edSysBP->setText("160");
        dialog.edDiaBP->setText("90");
        dialog.edComment->setText("Nueva");
        // Row 1 is the level and column 4 is lead 3, read back below as stLevel[3].
        dialog.gridST->item(1, 4)->setText(c.stLevel);
        dialog.btOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.duration;
        EXPECT_EQ(dialog.duration, c.durationRead) << c.duration;
        EXPECT_DOUBLE_EQ(dialog.speed, c.speedRead) << c.speed;
        EXPECT_DOUBLE_EQ(dialog.incline, 2.5);
        EXPECT_DOUBLE_EQ(dialog.mets, c.metsRead) << c.mets;
        EXPECT_EQ(dialog.heartRate, 140);
        EXPECT_EQ(dialog.systolic, 160);
        EXPECT_EQ(dialog.diastolic, 90);
        // The product is worked out from the new entries, 140 times 160, and does not keep the
        // 19500 of the stage.
        EXPECT_EQ(dialog.doubleProduct, 22400);
        EXPECT_DOUBLE_EQ(dialog.stLevel[3], c.stLevelRead) << c.stLevel;
        // Lead 4 was not edited and must come back as it was, -0.5 times 4.
        EXPECT_DOUBLE_EQ(dialog.stLevel[4], -2.0);
        EXPECT_EQ(dialog.comment, "Nueva");
    }
}

TEST_F(FormSummaryEditTest, ARefusedValueKeepsTheDialogOpenOnItsFieldWithEveryEntry)
{
    struct Case {
        const char* objectName;
        const char* text;
        const char* message;
    };
    const char* duration = "Debe ingresar un valor válido para la duración";
    const char* speed = "Debe ingresar un valor válido para la velocidad";
    const char* mets = "Debe ingresar un valor válido para los METS";
    // Some texts look like numbers and are still refused: "02:75" has too many seconds, and
    // "1e999" is beyond what a double can hold. A systolic pressure of 85 meets the stage's
    // diastolic 85, so it is not greater.
    const Case cases[] = {
        {"edDuration", "00:00", duration},
        {"edDuration", "02:75", duration},
        {"edDuration", "__:__", duration},
        {"edSpeed", "5,5,5", speed},
        {"edSpeed", "5x", speed},
        {"edSpeed", "abc", speed},
        {"edSpeed", "  ", speed},
        {"edSpeed", "1e999", speed},
        {"edSpeed", "-1", speed},
        {"edIncline", "", "Debe ingresar un valor válido para la inclinación"},
        {"edMETS", "-0,5", mets},
        {"edMETS", "siete", mets},
        {"edBPM", "", "Debe ingresar un valor válido para la frecuencia cardíaca"},
        {"edBPM", "0", "Debe ingresar un valor válido para la frecuencia cardíaca"},
        {"edSysBP", "", "Debe ingresar un valor válido para la presión arterial sistólica"},
        {"edDiaBP", "", "Debe ingresar un valor válido para la presión arterial diastólica"},
        {"edSysBP", "85", "La presión sistólica debe ser mayor a la diastólica"},
    };
    for (const Case& c : cases) {
        showStage();
        dialog.findChild<QLineEdit*>(c.objectName)->setText(c.text);
        // A valid change beside the refused one. If the dialog copied entries while still checking
        // the others, this text would show up in the comment field below.
        dialog.edComment->setText("sin leer");
        notifier.expect({c.message});
        dialog.btOK->click();
        EXPECT_TRUE(notifier.allShown()) << c.objectName << " '" << c.text << "'";
        EXPECT_TRUE(dialog.isVisible()) << c.objectName << " '" << c.text << "'";
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>(c.objectName)) << c.text;
        EXPECT_EQ(dialog.findChild<QLineEdit*>(c.objectName)->text(), c.text);
        EXPECT_EQ(dialog.comment, "Etapa 2") << c.objectName;
        EXPECT_EQ(dialog.heartRate, 130) << c.objectName;
        // Cancelling after a refusal must leave the stage's values as they were before the dialog
        // opened.
        dialog.btCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.duration, 180);
        EXPECT_EQ(dialog.speed, 5.5);
    }
}

TEST_F(FormSummaryEditTest, ASystolicEqualToTheDiastolicIsRefused)
{
    showStage();
    dialog.edSysBP->setText("120");
    dialog.edDiaBP->setText("120");
    notifier.expect({"La presión sistólica debe ser mayor a la diastólica"});
    dialog.btOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.edSysBP);
}

TEST_F(FormSummaryEditTest, ABadGridCellIsRefusedAndSelected)
{
    // "nan" is text that number parsers can accept, so it needs its own refusal. The number beside
    // each text is the grid row: 1 for the level, 2 for the slope.
    const std::pair<const char*, int> cases[] = {{"", 1}, {"5,5,5", 2}, {"nan", 1}};
    for (const auto& [text, row] : cases) {
        showStage();
        dialog.gridST->item(row, 6)->setText(text);
        notifier.expect({row == 1 ? "Debe ingresar un valor válido para el nivel ST"
                                  : "Debe ingresar un valor válido para la pendiente ST"});
        dialog.btOK->click();
        EXPECT_TRUE(dialog.isVisible()) << text;
        EXPECT_EQ(dialog.gridST->currentRow(), row) << text;
        EXPECT_EQ(dialog.gridST->currentColumn(), 6) << text;
        // Column 6 is lead 5, whose level is still -0.5 times 5.
        EXPECT_EQ(dialog.stLevel[5], -2.5);
        dialog.btCancel->click();
    }
}

TEST_F(FormSummaryEditTest, TheDoubleProductFollowsTheRateAndTheSystolicPressure)
{
    showStage();
    // The product follows each change without a click on the button: 150 times 140 is 21000. When
    // either factor is empty the product is empty too, not zero, and it returns once both are
    // there.
    dialog.edBPM->setText("150");
    dialog.edSysBP->setText("140");
    EXPECT_EQ(dialog.edDP->text(), "21000");
    dialog.edSysBP->clear();
    EXPECT_EQ(dialog.edDP->text(), "");
    dialog.edSysBP->setText("140");
    dialog.edBPM->clear();
    EXPECT_EQ(dialog.edDP->text(), "");
    dialog.edBPM->setText("150");
    EXPECT_EQ(dialog.edDP->text(), "21000");
}

TEST_F(FormSummaryEditTest, OnlyADurationTheUserChangedIsTraced)
{
    const char* changed = "Se modifico la duracion de una etapa manualmente.";
    const char* edited = "Se modifica etapa desde fSummaryEdit";
    {
        TraceLines trace;
        showStage();
        dialog.btOK->click();
        // Pressing the button without touching the duration leaves one trace line, for the edit
        // itself.
        EXPECT_EQ(trace.texts(), std::vector<std::string>({edited}));
    }
    {
        TraceLines trace;
        showStage();
        dialog.edDuration->selectAll();
        // Keys are sent as a user would type them, over the selected text, and the surplus zero in
        // front does no harm: "004:00" is read as 240 seconds. The line on the duration comes
        // before the one on the edit.
        QTest::keyClicks(dialog.edDuration, "004:00");
        dialog.btOK->click();
        EXPECT_EQ(dialog.duration, 240);
        EXPECT_EQ(trace.texts(), std::vector<std::string>({changed, edited}));
    }
}

TEST_F(FormSummaryEditTest, AStageWithoutAReadingLeavesItsFieldsEmptyDisabledAndUnread)
{
    showStage(TErgoProtocol::TREADMILL, false);
    for (QLineEdit* field : {dialog.edBPM, dialog.edSysBP, dialog.edDiaBP, dialog.edDP}) {
        EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    }
    // Empty fields would be refused in a stage with a reading. Here they are not checked, and the
    // values held before stay instead of turning into zeros.
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.heartRate, 130);
    EXPECT_EQ(dialog.systolic, 150);
}

TEST_F(FormSummaryEditTest, NumbersAreShownInTheUsersLocaleAndReadBack)
{
    // Set before the dialog is shown, because the numbers are turned into text at that moment.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    showStage();
    EXPECT_EQ(dialog.edSpeed->text(), "5,5");
    EXPECT_EQ(dialog.edMETS->text(), "7,2");
    EXPECT_EQ(cell(1, 2), "-0,5");
    // Nothing was edited, so the dialog has to understand its own commas: "5,5" comes back as 5.5.
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.speed, 5.5);
    EXPECT_DOUBLE_EQ(dialog.stLevel[1], -0.5);
}

TEST_F(FormSummaryEditTest, AStageOfMoreThanAnHourIsShownWhole)
{
    showStage();
    // showStage() has already filled the widgets with 180 seconds. Hiding the dialog and showing
    // it again makes it take up the new duration.
    dialog.hide();
    dialog.duration = 75 * 60;
    dialog.show();
    EXPECT_EQ(dialog.edDuration->text(), "75:00");
    dialog.btOK->click();
    EXPECT_EQ(dialog.duration, 4500);
}

}  // namespace

}  // namespace form_summary_edit_test
