#include "ui/review/ReviewPanes.h"

#include "ui/review/FrameArrhythmiaView.h"
#include "ui/review/FrameAverageView.h"
#include "ui/review/FrameCompressedECGView.h"
#include "ui/review/FrameEventView.h"
#include "ui/review/PaneFactory.h"

void registerReviewPanes(TFormEventEditor* eventEditor)
{
    PaneFactory& panes = reviewPanes();
    panes.add("compressedEcg",
              [](QWidget* owner, TErgoStudy* study) { return new TFrameCompressedECGView(owner, study); });
    panes.add("events", [eventEditor](QWidget* owner, TErgoStudy* study) {
        return new TFrameEventView(owner, study, eventEditor);
    });
    panes.add("arrhythmia", [](QWidget* owner, TErgoStudy* study) { return new TFrameArrhythmiaView(owner, study); });
    panes.add("averages", [](QWidget* owner, TErgoStudy* study) { return new TFrameAverageView(owner, study); });
}
