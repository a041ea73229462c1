#pragma once
// The protocol library dialog: the protocol editor with "Aceptar", which
// closes only once the editor has settled its changes, and "Cancelar" (also
// Esc and the close box), which drops them. Created once for the run.

#include <QDialog>

class QPushButton;
class TFormProtocolStageEdit;
class TFrameProtocolEdit;

class TFormProtocolEdit : public QDialog {
    Q_OBJECT

public:
    TFormProtocolEdit(TFormProtocolStageEdit* stageEditor, QWidget* owner = nullptr);

    void reject() override;

    TFrameProtocolEdit* FrameProtocolEdit1;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;
};
