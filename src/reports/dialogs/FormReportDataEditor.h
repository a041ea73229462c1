#pragma once
// Lets the physician put a text of their own in place of a few computed
// values of the study's report: the stress-test values, or those of an "ECG"
// study. A blank value gives the computed one back. OK stores and saves;
// Cancel changes nothing.

#include <QDialog>
#include <string>
#include <vector>

class QTableWidget;
class TErgoStudy;

class TFormReportDataEditor : public QDialog {
    Q_OBJECT

public:
    explicit TFormReportDataEditor(QWidget* parent);

    void setStudy(TErgoStudy* edited) { study = edited; }

    TErgoStudy* study = nullptr;
    // The key of each row, in row order.
    std::vector<std::string> keys;
    QTableWidget* grid;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void btOKClick();
};
