/*
 * Builds both buttons in a box the dialog owns. Only Cancel is connected here, so the caller must
 * connect OK and place the box.
 */
#include "ui/common/DialogButtons.h"

DialogButtons makeDialogButtons(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton("Aceptar", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btOK");
    ok->setDefault(true);
    QPushButton* cancel = box->addButton("Cancelar", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btCancel");
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return {box, ok, cancel};
}
