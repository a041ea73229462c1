// The study data dialog with the program's protocol editor on its protocol
// page, as start-up builds it: the new test takes the protocol chosen there,
// and a ramp is fitted to the patient typed on the data page before it starts.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/RegistryFile.h"
#include "storage/SettingsStore.h"
#include "study/ErgoProtocol.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"
#include "ui/settings/FrameRampConfig.h"

namespace study_data_protocol_page_test {

namespace {

// The protocol the last confirmation chose, as the registry file holds it.
std::optional<std::string> remembered(const char* key)
{
    const std::optional<RegistryValue> value =
        RegistryFile(std::getenv("OSTRELINE_REGISTRY"))
            .readValue("Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config", key);
    if (!value) return std::nullopt;
    return value->text;
}

class StudyDataProtocolPageTest : public StudyFolder {
protected:
    // A new test for a man of 40, the protocol page open on the protocol named.
    void newTestOn(const QString& protocol)
    {
        dialog.setNewStudyMode(true);
        dialog.show();
        dialog.edSurname->setText("Ortiz");
        dialog.edName->setText("Luis");
        dialog.edPatientAge->setText("40");
        dialog.cbGender->setCurrentIndex(1);
        dialog.PageControl1->setCurrentWidget(dialog.tsProtocol);
        const int index = frame->cbProtocolList->findText(protocol);
        ASSERT_GE(index, 0) << protocol.toStdString();
        frame->cbProtocolList->setCurrentIndex(index);
    }

    ScriptedNotifier notifier;
    TFormProtocolStageEdit stageEditor{nullptr};
    TFrameProtocolEdit* frame = new TFrameProtocolEdit(&stageEditor);
    TFormStudyData dialog{nullptr, frame};
};

TEST_F(StudyDataProtocolPageTest, TheNewTestTakesTheProtocolChosenOnItsPage)
{
    newTestOn("Bruce");
    EXPECT_EQ(dialog.protocolName(), "Bruce");
    EXPECT_EQ(dialog.PageControl1->tabText(dialog.PageControl1->indexOf(dialog.tsProtocol)), "Protocolo: Bruce");
    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TErgoProtocol stored;
    ASSERT_TRUE(database->getProtocol("Bruce", stored));
    const TErgoProtocol chosen = frame->getProtocol();
    EXPECT_EQ(std::string(chosen.getName()), "Bruce");
    EXPECT_EQ(chosen.getType(), TErgoProtocol::TREADMILL);
    ASSERT_EQ(chosen.getStageCount(), stored.getStageCount());
    for (int i = 0; i < stored.getStageCount(); ++i)
        EXPECT_EQ(chosen.getStage(i).getDuration(), stored.getStage(i).getDuration()) << i;
}

TEST_F(StudyDataProtocolPageTest, ARampStartsOnlyOnceFittedToThePatientOnItsPage)
{
    newTestOn("Ramp");
    dialog.PageControl1->setCurrentWidget(dialog.tsData);
    dialog.edPatientAge->setText("70");
    notifier.expect({"Verifique que los valores del protocolo son acordes al paciente"});
    dialog.btOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.tsProtocol);

    dialog.btOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TErgoProtocol ramp = frame->getProtocol();
    EXPECT_EQ(ramp.getMode(), TErgoProtocol::RAMP);
    EXPECT_GT(ramp.countStagesOfPhase(TErgoProtocolStage::EXERCISE), 1);
}

TEST_F(StudyDataProtocolPageTest, ARampBuiltForTheNewTestRunsInKilometresAnHourWhateverTheWorkingUnits)
{
    SettingsStore().writeConfig("workingUnits/treadmillSpeed", "mph");
    newTestOn("Ramp");
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const TErgoProtocol ramp = frame->getProtocol();
    const int lastExercise = ramp.getStageCount() - 2;
    ASSERT_GT(lastExercise, 1);
    // The page's final speed, which it shows in km/h, is what the treadmill is given.
    const double finalSpeed = frame->FrameRampConfig1->edRSpeedEnd->text().replace(',', '.').toDouble();
    EXPECT_GT(finalSpeed, 3.0);
    EXPECT_NEAR(ramp.getStage(lastExercise).getParameter("speed", "km/h"), finalSpeed, 1e-4);
    EXPECT_NEAR(ramp.getStage(1).getParameter("speed", "km/h"), 3.0, 1e-4);
}

// Answering No to the save question starts the test on the edited stages and leaves the stored protocol as it
// was; the choice is remembered, and the next test's page opens on it.
TEST_F(StudyDataProtocolPageTest, EditsKeptAfterAnsweringNoReachTheNewTestAndTheChoiceIsRemembered)
{
    SettingsStore().writeConfig("workingUnits/treadmillSpeed", "mph");
    newTestOn("Bruce");
    frame->lvStages->setCurrentItem(frame->lvStages->topLevelItem(1));
    ModalRunner<TFormProtocolStageEdit> runner([](TFormProtocolStageEdit& editor) {
        editor.edSpeed->setText("3,5");
        editor.btOK->click();
    });
    frame->ActionEditStage->trigger();
    notifier.expect({"¿Desea guardar los cambios realizados en el protocolo 'Bruce'?", MessageButtons::YesNoCancel,
                     MessageAnswer::No, "Atención"});
    dialog.btOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(notifier.allShown());

    TErgoProtocol stored;
    ASSERT_TRUE(database->getProtocol("Bruce", stored));
    const TErgoProtocol chosen = frame->getProtocol();
    ASSERT_EQ(chosen.getStageCount(), stored.getStageCount());
    EXPECT_DOUBLE_EQ(chosen.getStage(1).getParameter("speed", "mph"), 3.5);
    EXPECT_NEAR(stored.getStage(1).getParameter("speed", "km/h"), 2.7, 1e-9);
    for (int i = 0; i < stored.getStageCount(); ++i) {
        if (i == 1) continue;
        EXPECT_EQ(chosen.getStage(i).getParameters(), stored.getStage(i).getParameters()) << i;
        EXPECT_EQ(chosen.getStage(i).getDuration(), stored.getStage(i).getDuration()) << i;
    }
    EXPECT_EQ(remembered("protocol/name"), "Bruce");
    EXPECT_EQ(remembered("protocol/type"), "0");

    // The next test, on a database opened afresh over the same files.
    ergoDatabase = nullptr;
    database.reset();
    database = std::make_unique<TVclErgoDatabase>();
    ergoDatabase = database.get();
    TFormProtocolStageEdit nextEditor{nullptr};
    auto* nextFrame = new TFrameProtocolEdit(&nextEditor);
    TFormStudyData next{nullptr, nextFrame};
    next.setNewStudyMode(true);
    next.show();
    EXPECT_EQ(nextFrame->cbProtocolList->currentText(), "Bruce");
    EXPECT_EQ(next.protocolName(), "Bruce");
}

}  // namespace

}  // namespace study_data_protocol_page_test
