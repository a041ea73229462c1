#pragma once
// Lets the physician put a text of their own in place of a few computed
// values of the study's report: the stress-test values, or those of an "ECG"
// study. A blank value gives the computed one back. OK stores and saves
// through the study's edits, and stays open when the save failed (the values
// kept unsaved, the user told why) so OK can try again; Cancel changes
// nothing.

#include <QDialog>
#include <string>
#include <vector>

class QTableWidget;
class StudyEdits;
class TErgoStudy;

class TFormReportDataEditor : public QDialog {
    Q_OBJECT

public:
    explicit TFormReportDataEditor(QWidget* parent);

    // The edits of the study whose report is edited (not owned).
    void setEdits(StudyEdits& edits) { edits_ = &edits; }

    // The key of each row, in row order.
    std::vector<std::string> keys;
    QTableWidget* grid;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    // Whether the entries were saved.
    bool btOKClick();
    void storeEntries();

    StudyEdits* edits_ = nullptr;
};
