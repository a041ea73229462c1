/*
 * Puts the protocol editor frame in a modal dialog and turns the dialog's events into calls on it.
 * Showing the dialog loads the stored choice, accepting asks the frame to confirm, and rejecting
 * makes it discard. The frame holds the edited protocol between these calls, so the dialog has no
 * state of its own to keep in step.
 */
#include "ui/settings/FormProtocolEdit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/settings/FrameProtocolEdit.h"

namespace {

constexpr const char* kUnit = "TFormProtocolEdit";

}  // namespace

TFormProtocolEdit::TFormProtocolEdit(TFormProtocolStageEdit* stageEditor, QWidget* owner) : QDialog(owner)
{
    setObjectName("FormProtocolEdit");
    setWindowTitle("Tabla de protocolos");
    setModal(true);
    FrameProtocolEdit1 = new TFrameProtocolEdit(stageEditor, this);
    btOK = new QPushButton("Aceptar", this);
    btOK->setObjectName("btOK");
    btOK->setAutoDefault(false);
    btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    btCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FrameProtocolEdit1, 1);
    layout->addLayout(buttons);

    // accept() waits for confirmChanges(): after a refusal or a cancelled question the dialog
    // stays open.
    connect(btOK, &QPushButton::clicked, this, [this] {
        runCommand(kUnit, "btOKClick", [this] {
            if (FrameProtocolEdit1->confirmChanges()) accept();
        });
    });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
    translateWidgets(this);
}

void TFormProtocolEdit::showEvent(QShowEvent* event)
{
    // Loading on every showing matters because the dialog object is reused.
    runCommand(kUnit, "FormShow", [this] { FrameProtocolEdit1->loadSettings(); });
    QDialog::showEvent(event);
}

void TFormProtocolEdit::reject()
{
    runCommand(kUnit, "btCancelClick", [this] { FrameProtocolEdit1->discardChanges(); });
    QDialog::reject();
}
