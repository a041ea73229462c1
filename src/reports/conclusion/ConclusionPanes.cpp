/*
 * Registers the maker of the conclusion view under "conclusion"; each call creates a new view.
 */
#include "reports/conclusion/ConclusionPanes.h"

#include "reports/conclusion/FrameConclusionView.h"
#include "ui/review/PaneFactory.h"

void registerReportPanes(PaneFactory& panes)
{
    panes.add("conclusion", [](QWidget* owner, TErgoStudy* study) { return new TFrameConclusionView(owner, study); });
}
