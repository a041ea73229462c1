// The pre-study dialog picks the stored port and stores the chosen one only
// when the operator continues; the lead-placement window opens on the page
// of the chosen protocol and stays on top.

#include "ui/session/FormPreStudyDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "LiveFixture.h"
#include "ui/dialogs/FormDerivationImage.h"

namespace form_pre_study_dialog_test {

using namespace live;

namespace {

using FormPreStudyDialogTest = LiveFixture;

}  // namespace

// Runs the dialog once per row: port stored beforehand, port shown on opening, OK or Cancel, port
// stored afterwards.
TEST_F(FormPreStudyDialogTest, TheStoredPortIsSelectedAndOnlyContinuingStoresTheChoice)
{
    struct Case {
        const char* stored;
        const char* shown;
        bool ok;
        const char* storedAfter;
    };
    // COM1 is not among the dialog's entries, so the first one, COM2, shows instead; an empty
    // setting ends the same way. The Cancel rows must leave the stored text as it was, even when
    // it is empty and COM2 was on show.
    const Case cases[] = {{"COM4", "COM4", true, "COM7"},
                          {"COM1", "COM2", true, "COM7"},
                          {"COM4", "COM4", false, "COM4"},
                          {"", "COM2", false, ""}};
    for (const Case& c : cases) {
        database->writeConfig("port/name", c.stored);
        TFormPreStudyDialog dialog(nullptr);
        dialog.show();
        EXPECT_EQ(dialog.cbPort->currentText().toStdString(), c.shown) << c.stored;
        // Focus is required just when the window is active, so a platform that does not activate
        // it passes too.
        EXPECT_TRUE(dialog.btOk->hasFocus() || !dialog.isActiveWindow());
        // The selection changes in the Cancel rows too, which proves that picking a port writes
        // nothing by itself.
        dialog.cbPort->setCurrentText("COM7");
        QTest::mouseClick(c.ok ? dialog.btOk : dialog.btCancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(database->readConfig("port/name"), c.storedAfter) << c.stored;
    }
}

TEST_F(FormPreStudyDialogTest, TheDialogHoldsTheClassificationChoice)
{
    TFormPreStudyDialog dialog(nullptr);
    EXPECT_EQ(dialog.cbPort->count(), 8);
    EXPECT_EQ(dialog.cbPort->itemText(0), "COM2");
    EXPECT_EQ(dialog.cbPort->itemText(7), "COM9");
    EXPECT_EQ(dialog.checkClassification->toolTip().toStdString(),
              "Para cambiar el estado de esta opción por defecto, ir a Configurar->Equipo de Adquisición ");
    EXPECT_TRUE(dialog.btOk->isDefault());
}

TEST_F(FormPreStudyDialogTest, TheLeadPictureOpensOnTheChosenProtocolsPageAndKeepsIt)
{
    // The match is exact, letter case included: ECG opens tsECG, while ecg falls to tsErgo like
    // any other name here.
    const std::pair<const char*, const char*> cases[] = {
        {"ECG", "tsECG"}, {"ecg", "tsErgo"}, {"Bruce", "tsErgo"}, {"", "tsErgo"}};
    for (const auto& [name, page] : cases) {
        const std::string chosen = name;
        // The callback reads chosen by reference, so chosen has to be declared first and outlive
        // the window.
        TFormDerivationImage picture(nullptr, [&] { return chosen; });
        EXPECT_EQ(picture.pcImage->currentWidget()->objectName().toStdString(), page) << name;
        EXPECT_TRUE(picture.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(picture.windowTitle(), "Derivaciones");
        picture.show();
        // Flips between pages 0 and 1. Hiding and showing again must keep this page, not return to
        // the protocol's.
        picture.pcImage->setCurrentIndex(1 - picture.pcImage->currentIndex());
        const QString kept = picture.pcImage->currentWidget()->objectName();
        picture.hide();
        picture.show();
        EXPECT_EQ(picture.pcImage->currentWidget()->objectName(), kept);
        EXPECT_FALSE(picture.isModal());
    }
}

}  // namespace form_pre_study_dialog_test
