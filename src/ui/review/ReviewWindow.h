#pragma once
// What the main window asks of a study review window: its views by key, its
// report commands and its study. The window tells when its views changed and
// when its study's beats or results changed, so the main window updates its
// action states then.

#include <QWidget>
#include <string>

class StudyEdits;
class TErgoStudy;

class ReviewWindow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual bool isViewVisible(const std::string& key) const = 0;
    virtual void showView(const std::string& key) = 0;
    virtual void hideView(const std::string& key) = 0;
    // The view's pane redraws from the study; nothing for a key without a pane.
    virtual void updateView(const std::string& key) = 0;
    // "saveReport" or "printReport"; any other text does nothing.
    virtual void doCommand(const std::string& command) = 0;
    virtual TErgoStudy* getStudy() const = 0;
    // The one way every edit of the window's study goes, for the dialogs the main window shows over it.
    virtual StudyEdits& getEdits() const = 0;

    // The run is ending (the main window closes for good): a study that
    // cannot be written at the close is traced, and the window closes anyway.
    void endWithTheRun() { endsWithTheRun_ = true; }
    bool endsWithTheRun() const { return endsWithTheRun_; }

signals:
    void viewsChanged();
    void studyBeatsChanged();
    void studyResultsChanged();

private:
    bool endsWithTheRun_ = false;
};
