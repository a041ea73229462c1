// The tables and graphics panes in the review window: the window switches the
// tables out of live mode, and a stage edit in the tables reaches the
// graphics' pressure pair through the window.

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "signal/results/Trend.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameGraphicView.h"
#include "ui/review/FrameTableView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"
#include "ui/review/ReviewPanes.h"

namespace {

class StagePanesWindowTest : public ReviewPaneFixture {
protected:
    StagePanesWindowTest()
    {
        registerReviewPanes(&eventEditor, &summaryEdit);
        window = new TFormStudy(nullptr, study, reviewPanes());
        window->resize(1200, 800);
        window->show();
        window->showView("tables");
        window->showView("graphics");
    }

    // The window goes without closing, so the fixture closes the study.
    ~StagePanesWindowTest() override { delete window; }

    TFrameTableView& tables() { return *dynamic_cast<TFrameTableView*>(window->getView("tables")); }
    TFrameGraphicView& graphics() { return *dynamic_cast<TFrameGraphicView*>(window->getView("graphics")); }

    TFormEventEditor eventEditor{nullptr};
    TFormSummaryEdit summaryEdit;
    ScriptedNotifier notifier;
    TFormStudy* window = nullptr;
};

TEST_F(StagePanesWindowTest, AStageEditReachesTheGraphicsThroughTheWindow)
{
    EXPECT_FALSE(tables().isLiveSession());
    ASSERT_EQ(tables().lvGeneral->topLevelItemCount(), 3);
    const int pairs = graphics().bpGraphic->values()->count();
    // The rest stage had no reading: its new pressures are inserted into the trends at its end.
    tables().lvGeneral->setCurrentItem(tables().lvGeneral->topLevelItem(0));
    ModalRunner<TFormSummaryEdit> runner([](TFormSummaryEdit& dialog) {
        dialog.edBPM->setText("80");
        dialog.edSysBP->setText("125");
        dialog.edDiaBP->setText("75");
        dialog.btOK->click();
    });
    tables().ActionEdit->trigger();
    ASSERT_TRUE(runner.answered());
    EXPECT_EQ(graphics().bpGraphic->values()->count(), pairs + 1);
    EXPECT_EQ(graphics().bpGraphic->values()->min(0), 125);
    EXPECT_EQ(graphics().bpGraphic->values()->max(0), 75);
}

}  // namespace
