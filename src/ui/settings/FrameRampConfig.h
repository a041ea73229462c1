#pragma once
// The ramp page of the protocol editor: the test's duration, initial, final
// and recovery speeds and inclines, how often an event is marked and blood
// pressure asked for. It proposes the final speed and incline from the
// patient's predicted maximal oxygen uptake and shows the uptake the chosen
// final values demand. Speeds are km/h and inclines percent, held in whole
// tenths by the arrows; the fields show them in the user's locale.

#include <QFrame>

#include "study/RampArithmetic.h"

class IRampPatient;
class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class UpDown;

class TFrameRampConfig : public QFrame {
    Q_OBJECT

public:
    explicit TFrameRampConfig(QWidget* parent = nullptr);

    // None: a man of 40.
    void setPatient(IRampPatient* patient) { patient_ = patient; }
    // The starting values for the patient.
    void resetForPatient();
    // What the page describes now.
    RampSettings settings() const;

    QTimeEdit* dtpTestLapse;
    QButtonGroup* rgExerciseType;
    QLineEdit* edRVO2MaxDef;
    QLineEdit* edRVO2MaxExp;
    QLineEdit* edRSpeedInit;
    QLineEdit* edRSpeedEnd;
    QLineEdit* edRSpeedRec;
    QLineEdit* edRInclineInit;
    QLineEdit* edRInclineEnd;
    QLineEdit* edRInclineRec;
    UpDown* udSpeedInit;
    UpDown* udSpeedEnd;
    UpDown* udSpeedRec;
    UpDown* udInclineInit;
    UpDown* udInclineEnd;
    UpDown* udInclineRec;
    QSpinBox* edMakeEvent;
    QRadioButton* rbBPYes;
    QRadioButton* rbBPNo;
    QSpinBox* edTakeBP;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool jogging() const;
    float predictedVO2max() const;
    // The final arrows for vo2 at the exercise type's top speed, shown in their fields.
    void solveFinals(float vo2);
    void showDesiredVO2();
    // Writes a field with its change handler held off.
    void showTenths(QLineEdit* field, const UpDown* arrow);

    void edRArrowFieldChange(QLineEdit* field, UpDown* arrow);
    void edRSpeedEndChange();
    void edRVO2MaxExpChange();
    void udClick(QLineEdit* field, UpDown* arrow, bool up);
    void rgExerciseTypeClick();
    void rbBPYesClick();

    IRampPatient* patient_ = nullptr;
};
