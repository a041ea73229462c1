#pragma once
// The warning shown once at start on a screen too small for the windows.
// "Aceptar" stores "show/resWarning" = "1" when "No volver a mostrar" is ticked.
// It stays centred on the main window while shown: a window manager may
// maximise the main window only after the warning has appeared.

#include <QDialog>

class QCheckBox;
class QLabel;

class TFormScreenRes : public QDialog {
    Q_OBJECT

public:
    // screen: the size shown in lbRes.
    TFormScreenRes(QWidget* owner, QSize screen);

    QLabel* lbRes;
    QCheckBox* cbDisable;

protected:
    void showEvent(QShowEvent* event) override;
    // Follows the owner's window while shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btOkClick();
    void centreOnOwner();
};
