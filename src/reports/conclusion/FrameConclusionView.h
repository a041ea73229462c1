#pragma once
// The conclusion pane of a study. Built so far: its phrase preview editor
// and the three tool buttons of its phrase list, which a host may hide; the
// phrases themselves and their saving are still to come.

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QPlainTextEdit;
class QToolButton;

class TFrameConclusionView : public TFrameStudyView, public IConclusionPane {
    Q_OBJECT

public:
    TFrameConclusionView(QWidget* owner, TErgoStudy* study);

    void savePhrases() override {}

private:
    QPlainTextEdit* frmPhraseEdit;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
};
