#pragma once
// "Datos del estudio": who the patient is and what was asked for, the risk
// factors and, for a new test, the protocol. One dialog serves the whole run:
// the new test shows it in new-test mode (the protocol page, "Comenzar"), the
// main window's study-data commands in edit mode ("Aceptar"). Each caller
// sets the mode and, in edit mode, the study record, the page and the risk
// factors before showing it, and reads the records after OK.
//
// The records are filled only when OK passes validation; any other close
// leaves them as they were. Weights and heights are shown with the user's
// separator in the user's units and stored with a point in kilograms and
// metres; birth dates are stored "dd/mm/yyyy", or empty when none was given.

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "platform/DateTime.h"
#include "study/ErgoRecords.h"
#include "study/RiskFactorData.h"
#include "ui/dialogs/BodyMeasure.h"
#include "ui/settings/RampPatient.h"

class BirthDateEdit;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class ProtocolFrame;
class StringList;
class TFormDerivationImage;
class TFormOpenStudy;

class TFormStudyData : public QDialog, public IRampPatient {
    Q_OBJECT

public:
    // frame: the protocol editor of the protocol page, owned by the dialog from
    // here on; none leaves the page empty and accepts every protocol check.
    TFormStudyData(QWidget* owner, ProtocolFrame* frame);

    // The windows the dialog shows: the study list of "copy patient" and the lead placement.
    void setOpenStudy(TFormOpenStudy* openStudy) { openStudy_ = openStudy; }
    void setDerivationImage(TFormDerivationImage* derivationImage) { derivationImage_ = derivationImage; }

    bool newStudyMode() const { return newStudyMode_; }
    void setNewStudyMode(bool newStudy) { newStudyMode_ = newStudy; }
    Ergo::StudyData& studyData() { return studyData_; }
    Ergo::PatientData& patientData() { return patientData_; }
    const QString& protocolName() const { return protocolName_; }
    // 0 "Cinta", 1 "Ergómetro", 2 "ECG", 3 "Genérico".
    int protocolType() const { return protocolType_; }
    // None while a stored date-time did not decode and none was picked.
    std::optional<TDateTime> recordDateTime() const { return recordDateTime_; }
    int maxHeartRateBase() const { return maxHeartRateBase_; }
    ProtocolFrame* protocolFrame() const { return frame_; }

    // Shown modally. OK, once the entries are taken into the records, runs
    // save: false (the save failed, and the user was told) keeps the dialog
    // open, so OK can try again or Cancel give up. Without a save OK closes.
    // The dialog's result.
    int execSaving(const std::function<bool()>& save);

    // The rows of the risk page are rebuilt from a copy of factors.
    void setRiskFactors(const std::vector<RiskFactorData>& factors);
    std::vector<RiskFactorData> getRiskFactors() const { return riskFactors_; }
    // Each reference combo box takes the items of its database table.
    void fillReferenceLists();

    // What the protocol frame's ramp page reads.
    QString ageText() const override;
    int genderIndex() const override;
    bool patientDataChanged() const override { return patientDataChanged_; }
    void clearPatientDataChanged() override { patientDataChanged_ = false; }

    QTabWidget* PageControl1;
    QWidget* tsData;
    QWidget* tsRisks;
    QWidget* tsProtocol;
    QPushButton* Button1;
    QPushButton* btPrevious;
    QPushButton* btNext;
    QPushButton* btOK;
    QPushButton* btCancel;

    QLineEdit* edSurname;
    QLineEdit* edName;
    QToolButton* SpeedButton3;
    BirthDateEdit* dtBirthDate;
    QLineEdit* edPatientAge;
    QComboBox* cbGender;
    QLineEdit* edPatientWeight;
    QLineEdit* edPatientHeight;
    QLabel* lbWeightUnit;
    QLabel* lbHeightUnit;
    QLineEdit* edIMC;
    QLineEdit* edPersonID;
    QLineEdit* edHospitalID;
    QLineEdit* edSocialSecurity;
    QLineEdit* edPhoneNumber;
    QLineEdit* edAddress;
    QLineEdit* edState;
    QLineEdit* edCity;
    QLabel* lbFCMax;
    QLineEdit* edPatientTrainingZoneMax;
    QLineEdit* edPatientTrainingZoneSubMax;
    QLabel* lbStudyDateTime;
    QToolButton* SBRecordEdit;
    QDateEdit* DTPRecordDate;
    QTimeEdit* DTPRecordTime;
    QComboBox* cbInstitutionName;
    QComboBox* cbDoctorName;
    QComboBox* cbReferringDoctorName;
    QPlainTextEdit* memoIndication;
    QPlainTextEdit* memoTreatment;
    QPlainTextEdit* memoComments;
    QComboBox* cbIndication;
    QComboBox* cbTreatment;
    QComboBox* cbComments;
    QPushButton* btAddIndication;
    QPushButton* btAddTreatment;
    QPushButton* btAddComments;
    // The reference-table buttons, by tag: sbPlan, SpeedButton1, 2, 4, 5 and 6.
    QToolButton* referenceButtons[6];
    QScrollArea* sbRisks;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Memo {
        QPlainTextEdit* memo;
        QComboBox* pickList;
        int maxLength;
        int lineBreaks;
    };

    QWidget* buildDataPage();
    QWidget* buildRiskPage();
    QGroupBox* buildPatientPanel();
    QGroupBox* buildStudyPanel();
    QGroupBox* buildTrainingZonePanel();
    void connectHandlers();
    void handle(const char* operation, const std::function<void()>& handler);

    void FormShow();
    void clearFields();
    void fillFromRecords();
    void showRecordDateTime();
    void showMeasureUnits();
    void showStoredTrainingZone();
    void edPatientAgeChange();
    void dtBirthDateExit();
    void edPatientWeightExit();
    void SBRecordEditClick();
    void DTPRecordDateChange();
    void limitMemo(const Memo& memo);
    void SpeedButton3Click();
    void derivationImageClick();
    void protocolListChange(const QString& name);
    void btPreviousClick();
    void btNextClick();
    void PageControl1PageChanging(int index);
    bool validate();
    // The birth date, weight and height the user gave, when given, must be ones a patient can have.
    bool validatePatientFigures();
    bool refuseField(QWidget* field, const std::string& reason);
    void fillRecords();
    void sbPlanClick(int tag);
    void addPickedItem(const Memo& memo);

    void addRiskFactorRow(int index, const RiskFactorData& factor);
    void edCommentEnter(QLineEdit* edit);
    void edCommentExit(QLineEdit* edit);
    void edCommentKeyDown(QLineEdit* edit, int key);
    int riskRowOf(const QObject* control) const;

    ProtocolFrame* frame_;
    TFormOpenStudy* openStudy_ = nullptr;
    TFormDerivationImage* derivationImage_ = nullptr;
    bool newStudyMode_ = false;
    bool patientDataChanged_ = true;
    Ergo::StudyData studyData_;
    Ergo::PatientData patientData_;
    QString protocolName_;
    int protocolType_ = 0;
    std::optional<TDateTime> recordDateTime_;
    int maxHeartRateBase_ = 220;
    BodyMeasure weightMeasure_;
    BodyMeasure heightMeasure_;
    std::vector<Memo> memos_;
    std::vector<RiskFactorData> riskFactors_;
    std::vector<QWidget*> riskRows_;
    QWidget* riskContent_;
    std::function<bool()> saveOnOk_;  // while execSaving runs
};
