// The tables and graphics panes in the review window: the window switches the
// tables out of live mode, a picked stage row or trend sample moves the ECG
// pane there with the next beat shown, and a stage edit in the tables reaches
// the graphics' pressure pair through the window.

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "displays/LinearEcgDisplay.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/results/Trend.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/dialogs/FormSummaryEdit.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameECGView.h"
#include "ui/review/FrameGraphicView.h"
#include "ui/review/FrameTableView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"
#include "ui/review/ReviewPanes.h"

namespace stage_panes_window_test {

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
    TFrameECGView& ecg() { return *dynamic_cast<TFrameECGView*>(window->getView("ecg")); }

    // The id of the first beat at or after the time.
    int beatAfter(double seconds)
    {
        TBeat beat;
        EXPECT_TRUE(study->getBeatList()->findNextBeat(seconds, beat)) << seconds;
        return beat.getId();
    }

    TFormEventEditor eventEditor{nullptr};
    TFormSummaryEdit summaryEdit;
    ScriptedNotifier notifier;
    TFormStudy* window = nullptr;
};

TEST_F(StagePanesWindowTest, APickedRowOrTrendSampleShowsTheEcgThereWithTheNextBeatSelected)
{
    // The strip shows the picked time with the first beat after it selected (the strip centred on that beat).
    const auto expectShownWithNextBeat = [this](double seconds) {
        const double start = ecg().stripStartTime();
        EXPECT_LE(start, seconds);
        EXPECT_GE(start + ecg().ecgDisplay->span(), seconds);
        EXPECT_EQ(ecg().selectedBeatId(), beatAfter(seconds));
    };
    // The exercise stage starts after the 20 s of rest.
    tables().lvGeneral->setCurrentItem(tables().lvGeneral->topLevelItem(1));
    expectShownWithNextBeat(20);

    // A heart-rate sample half-way through the recording.
    TTrendGraphic& rate = *graphics().bpmGraphic;
    const double picked = rate.values()->time(rate.values()->count() / 2);
    rate.setSelectedTime(picked);
    expectShownWithNextBeat(picked * 86400);
}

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

}  // namespace stage_panes_window_test
