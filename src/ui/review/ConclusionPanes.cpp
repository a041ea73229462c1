/*
 * Gives the pane factory two makers, each keyed by a name and building a new view for the owner
 * and study passed in.
 */
#include "ui/review/ConclusionPanes.h"

#include "ui/review/FrameConclusionView.h"
#include "ui/review/FrameReportView.h"
#include "ui/review/PaneFactory.h"

void registerReportPanes(PaneFactory& panes)
{
    panes.add("conclusion", [](QWidget* owner, TErgoStudy* study) { return new TFrameConclusionView(owner, study); });
    panes.add("report", [](QWidget* owner, TErgoStudy* study) { return new TFrameReportView(owner, study); });
}
