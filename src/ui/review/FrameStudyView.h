#pragma once
// The base of every pane of a study, in the review window and wherever a pane
// is reused: it holds the study (not owned) and is refreshed through updateView
// and, before that, initView for panes with settings-dependent controls.
//
// A pane announces what the operator picked through the signals below; the
// window that holds the panes connects them, and reads the pick through the
// pane's operations (PaneOperations.h). No pane reads another pane.

#include <QFrame>

class StudyEdits;
class TErgoStudy;

class TFrameStudyView : public QFrame {
    Q_OBJECT

public:
    TFrameStudyView(QWidget* owner, TErgoStudy* study);
    // A pane without its study cannot exist.
    explicit TFrameStudyView(QWidget* owner) = delete;

    virtual void updateView() {}
    virtual void initView() {}

    // The commands that would change the study (menus, context menus,
    // buttons) are on, or off for a study open read-only; the pane keeps
    // showing everything either way.
    void enableWriteCommands(bool enabled);
    bool writeCommandsEnabled() const { return writeCommandsEnabled_; }

    // The one way the pane's edits of the study go (not owned): handed by
    // the window that holds the pane before any edit, outliving the pane.
    void setEdits(StudyEdits& edits) { edits_ = &edits; }

    TErgoStudy* const study;

protected:
    StudyEdits& edits() const { return *edits_; }

signals:
    void selectBeat();
    void addEvent();
    void dblClickBeat();
    void selectEvent();
    void selectTime();
    void stageEdit();
    void pacemakerChanged();

protected:
    // A pane with commands that write sets them from writeCommandsEnabled here.
    virtual void writeCommandsChanged() {}

private:
    bool writeCommandsEnabled_ = true;
    StudyEdits* edits_ = nullptr;
};
