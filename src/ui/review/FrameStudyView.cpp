/*
 * Stores the write-command switch and calls the pane's hook at every set, changed or not.
 */
#include "ui/review/FrameStudyView.h"

TFrameStudyView::TFrameStudyView(QWidget* owner, TErgoStudy* study) : QFrame(owner), study(study)
{
    resize(320, 240);
}

void TFrameStudyView::enableWriteCommands(bool enabled)
{
    writeCommandsEnabled_ = enabled;
    writeCommandsChanged();
}
