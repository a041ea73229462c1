// The study data dialog with the program's protocol editor on its protocol
// page, as start-up builds it: the new test takes the protocol chosen there,
// and a ramp is fitted to the patient typed on the data page before it starts.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>

#include "study/ErgoProtocol.h"
#include "support/ScriptedNotifier.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"

namespace {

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

}  // namespace
