#pragma once
// A dialog's OK and Cancel, named as its tests and the language walks find
// them ("btOK", "btCancel"). OK is the default button; Cancel rejects the
// dialog, while what OK does is the dialog's own (it may refuse to close).

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

struct DialogButtons {
    QDialogButtonBox* box;
    QPushButton* ok;
    QPushButton* cancel;
};

DialogButtons makeDialogButtons(QDialog* dialog);
