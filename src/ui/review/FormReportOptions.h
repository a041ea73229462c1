#pragma once
// The report options of a study: which tables, graphics, event strips, leads
// and filters its report prints and how the compressed ECG is laid out. OK
// checks everything first and writes only then, so a refused OK followed by
// Cancel leaves the study's options as they were. The options are written
// and saved through the study's edits: a failed save keeps them unsaved,
// tells why and leaves the dialog open; the options saved also become the
// defaults of the next new study. Numbers show with the user's decimal
// separator and are stored in the C locale.

#include <QDialog>
#include <array>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class StudyEdits;
class TErgoDatabase;
class TErgoReportData;

class TFormReportOptions : public QDialog {
    Q_OBJECT

public:
    // "show/CM5" is read once here.
    TFormReportOptions(QWidget* parent, TErgoDatabase& database);

    // The edits of the study whose report options are shown (not owned).
    void setEdits(StudyEdits& edits);
    // The stress-test-only controls enabled or not: true for a stress-test report, false for an "ECG" study's.
    void setErgoOptionsEnabled(bool enabled);
    void enableFullDisclosureOptions(bool enabled);
    // At least one lead for a stress-test report, two for an "ECG" study's; the box said when not.
    bool validateLeadSelection();

    TErgoReportData* reportData = nullptr;
    bool showCM5 = false;
    bool ergoOptionsEnabled = false;

    QGroupBox *groupTables, *groupGraphics, *groupEvents, *groupLeads;
    QCheckBox *checkProtocolTable, *checkSTLevelTable, *checkSTSlopeTable;
    QCheckBox *checkProtocolGraphic, *checkSTLevelGraphic, *checkSTSlopeGraphic, *checkAveragedBeats;
    QRadioButton *radioEventStart, *radioEventComplete, *radioOneColumn, *radioTwoColumns;
    QCheckBox *checkLineNotch, *checkLowPass, *checkBaseline;
    QCheckBox* checkPrintFullDisclosure;
    QRadioButton *radio5Minutes, *radio10Minutes;
    QLabel* labelChannel;
    QComboBox* cbChannel;
    QLabel* labelHeightFactor;
    QComboBox* cbHeightFactor;
    std::array<QCheckBox*, 13> checkLeads;
    QComboBox* cbRhythmLead;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void btOKClick();
    // The controls' options written into the report data, the factor as typed.
    void storeOptions(const std::string& factor);
    void checkPrintFullDisclosureClick();
    bool option(const char* key) const;
    void write(const char* key, bool value);

    TErgoDatabase& database_;
    StudyEdits* edits_ = nullptr;
};
