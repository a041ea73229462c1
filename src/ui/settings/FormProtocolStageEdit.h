#pragma once
// The dialog in which one stage of a stage-mode protocol is entered or
// changed. The caller fills the fields, shows it modally and reads the fields
// only after OK; the dialog never touches a protocol. Speeds, inclines and
// workloads are in the working units, whose names it shows beside them. One
// instance serves the whole run.

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormProtocolStageEdit : public QDialog {
    Q_OBJECT

public:
    explicit TFormProtocolStageEdit(QWidget* owner = nullptr);

    // Filled by the caller; read after OK.
    int protocolType = 0;
    int phase = 0;
    double duration = 60;  // seconds
    double mets = 0;       // 0: computed during the test
    double workload = 0;
    double speed = 0;
    double incline = 0;
    QString comment;
    bool print = false;
    bool bloodPressure = false;

    QGroupBox* rgPhase;
    QButtonGroup* phaseButtons;
    QLineEdit* edDuration;
    QLineEdit* edWorkload;
    QLabel* lbWorkload;
    QLabel* lbWorkloadUnits;
    QLineEdit* edSpeed;
    QLabel* lbSpeed;
    QLabel* lbSpeedUnits;
    QLineEdit* edIncline;
    QLabel* lbIncline;
    QLabel* lbInclineUnits;
    QLineEdit* tbMets;
    QLabel* lbMets;
    QLabel* lbMetsUnits;
    QLineEdit* edComment;
    QCheckBox* cbPrintStageEnd;
    QCheckBox* cbTakeBP;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // Stores the controls into the fields; false, with the refusal shown and its field focused, to stay open.
    bool FormClose();
};
