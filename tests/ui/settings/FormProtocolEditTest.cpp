// The protocol library dialog: it opens on the remembered protocol, closes
// with "Aceptar" only once the editor has settled its changes and stored the
// choice, and drops the changes on "Cancelar", Esc and the close box.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "support/ScriptedNotifier.h"
#include "support/WindowTestSettings.h"
#include "ui/settings/FormProtocolEdit.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"

namespace form_protocol_edit_test {

namespace {

// Drives the dialog through its buttons and the keyboard, then checks whether it is still visible,
// its result code, and what reached the settings and the protocol table. Each test starts with a
// fresh registry and no stored table, so "Bruce" is the built-in protocol, and the settings
// written in SetUp() make it the remembered one. Test and widgets share the database through the
// global ergoDatabase, which is therefore set before a dialog is built. shownWithARename() leaves
// the dialog open with one unsaved change, the state both tests start from.
class FormProtocolEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(std::getenv("OSTRELINE_REGISTRY"));
        writeWindowTestSettings();
        std::filesystem::remove(TVclErgoDatabase::dataFolderPath() + "/PROTOCOLS");
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        SettingsStore settings;
        settings.writeConfig("protocol/type", "0");
        settings.writeConfig("protocol/name", "Bruce");
    }

    void TearDown() override
    {
        // The dialog goes first, while the global still points at a live database; the database
        // itself is destroyed later, with the fixture.
        dialog.reset();
        ergoDatabase = nullptr;
    }

    // Shown as the main window shows it, without a loop of its own, with the name typed over.
    TFrameProtocolEdit& shownWithARename()
    {
        dialog = std::make_unique<TFormProtocolEdit>(&editor);
        dialog->show();
        TFrameProtocolEdit& frame = *dialog->FrameProtocolEdit1;
        // insert() replaces the selection; without selectAll() the new text would be added to the
        // old name.
        frame.edProtocolName->selectAll();
        frame.edProtocolName->insert("Bruce 2");
        return frame;
    }

    std::unique_ptr<TVclErgoDatabase> database;
    ScriptedNotifier notifier;
    TFormProtocolStageEdit editor;
    std::unique_ptr<TFormProtocolEdit> dialog;
};

// Cancel on the save question must keep the edit, or the second click would have nothing to ask
// about. Both questions name 'Bruce', the stored name, and not the typed 'Bruce 2'.
TEST_F(FormProtocolEditTest, OkClosesOnlyOnceTheChangesAreSettled)
{
    TFrameProtocolEdit& frame = shownWithARename();
    EXPECT_EQ(dialog->windowTitle(), "Tabla de protocolos");
    EXPECT_EQ(frame.cbProtocolList->currentText(), "Bruce");
    notifier.expect({"¿Desea guardar los cambios realizados en el protocolo 'Bruce'?", MessageButtons::YesNoCancel,
                     MessageAnswer::Cancel, "Atención"});
    dialog->btOK->click();
    EXPECT_TRUE(dialog->isVisible());
    notifier.expect({"¿Desea guardar los cambios realizados en el protocolo 'Bruce'?", MessageButtons::YesNoCancel,
                     MessageAnswer::Yes, "Atención"});
    dialog->btOK->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(SettingsStore().readConfig("protocol/name"), "Bruce 2");
    TErgoProtocol saved;
    EXPECT_TRUE(ergoDatabase->getProtocol("Bruce 2", saved));
}

TEST_F(FormProtocolEditTest, CancelEscAndTheCloseBoxDropTheChanges)
{
    const std::function<void(TFormProtocolEdit&)> closers[] = {
        [](TFormProtocolEdit& d) { d.btCancel->click(); },
        [](TFormProtocolEdit& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](TFormProtocolEdit& d) { d.close(); },
    };
    // Each way of closing gets a new dialog, so no pass inherits the state of the one before. The
    // frame can still be read after closing because the dialog object lives until the next pass
    // replaces it.
    for (const auto& close : closers) {
        TFrameProtocolEdit& frame = shownWithARename();
        ASSERT_TRUE(frame.isModified());
        close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(frame.isModified());
        EXPECT_EQ(frame.edProtocolName->text(), "Bruce");
    }
    TErgoProtocol none;
    EXPECT_FALSE(ergoDatabase->getProtocol("Bruce 2", none));
}

}  // namespace

}  // namespace form_protocol_edit_test
