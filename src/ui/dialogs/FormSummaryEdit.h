#pragma once
// The dialog in which the physician corrects the recorded results of one
// stage: duration, loads, comment, METs, the stage's blood-pressure reading
// and the ST level and slope of the shown leads. The caller loads the fields,
// shows it modally and reads them only after OK; the dialog touches no study.
// Numbers are shown in the user's locale and read with either decimal
// separator. One instance serves the whole run.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TSignal;

class TFormSummaryEdit : public QDialog {
    Q_OBJECT

public:
    static constexpr int leadCount = 16;

    explicit TFormSummaryEdit(QWidget* owner = nullptr);

    // Loaded by the caller; read after OK.
    int protocolType = 0;
    double duration = 0;  // seconds
    double workload = 0;  // loads in the working units
    double speed = 0;
    double incline = 0;
    double mets = 0;
    double doubleProduct = 0;
    double heartRate = 0;
    double systolic = 0;
    double diastolic = 0;
    QString comment;
    const TSignal* signal = nullptr;
    std::array<double, leadCount> stLevel{};
    std::array<double, leadCount> stSlope{};
    // False when the stage has no blood-pressure reading: its fields stay empty, disabled and unread.
    bool hasReading = true;
    // The lead indices whose ST values were loaded, in column order; only these get a column.
    std::vector<int> leads;
    // Set by a change the user makes to the duration; cleared when a confirmed close traced it.
    bool durationChanged = false;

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
    QLineEdit* edMETS;
    QLineEdit* edBPM;
    QLineEdit* edSysBP;
    QLineEdit* edDiaBP;
    QLineEdit* edDP;
    QLineEdit* edComment;
    QTableWidget* gridST;
    QLabel* lbFilterWarning;
    QPushButton* btOK;
    QPushButton* btCancel;

    // Shown modally. OK, once the entries are taken, runs save: false (the
    // save failed, and the user was told) keeps the dialog open, so OK can try
    // again or Cancel give up. Without a save OK closes. The dialog's result.
    int execSaving(const std::function<bool()>& save);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void fillGrid();
    void edBPMChange();
    // Stores the controls into the fields; false, with the refusal shown and its field focused, to stay open.
    bool FormClose();
    bool readReading();
    bool readGrid();

    std::function<bool()> saveOnOk_;  // while execSaving runs
};
