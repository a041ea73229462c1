#include "ui/review/FrameStudyView.h"

TFrameStudyView::TFrameStudyView(QWidget* owner, TErgoStudy* study) : QFrame(owner), study(study)
{
    resize(320, 240);
}
