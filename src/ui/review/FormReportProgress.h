#pragma once
// The small window that counts the pages while a report is prepared. The
// report pane owns it and shows, counts and closes it from its holders'
// progress; it is never modal, so the preparation's steps keep running.

#include <QDialog>

class QLabel;

class TFormReportProgress : public QDialog {
public:
    explicit TFormReportProgress(QWidget* parent);

    // Shown centred on the main window with the page given.
    void start(int page);
    void setPage(int page);

    QLabel* lbPage;
};
