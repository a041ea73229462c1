#pragma once
// "Atención - Nuevo Estudio": the acquisition port to use and whether the
// recorded beats are classified when the study ends. One dialog serves the
// whole run; its check box holds the classify-at-end choice that the main
// window's new-study command sets and reads. Closing with "Continuar"
// stores the chosen port in "port/name"; any other close stores nothing.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TFormPreStudyDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFormPreStudyDialog(QWidget* owner);

    // The classify-at-end choice, as the new-study command hands it over and reads it back.
    void setClassifyAtEnd(bool classify);
    bool classifyAtEnd() const;

    QLabel* lbMessage;
    QComboBox* cbPort;
    QLabel* lbCaption;
    QCheckBox* checkClassification;
    QPushButton* btOk;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose(int result);
};
