// The arrhythmia pane in the real main window's review window: after beats
// are deleted, the main window's queued refresh runs the analyses again and
// the pane shows the new results, never the old ones.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include "classification/ClassificationSupport.h"
#include "sample-studies/FixtureStudy.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "support/WindowTestSettings.h"
#include "ui/main/MainForm.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameArrhythmiaView.h"
#include "ui/review/PaneFactory.h"

namespace arrhythmia_refresh_test {

namespace {

void settle()
{
    // Posted events, queued calls among them, are delivered by hand, since the test runs no event
    // loop.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

int beatId(TErgoStudy& study, int index)
{
    TBeat beat;
    EXPECT_TRUE(study.getBeatList()->getBeat(index, beat)) << index;
    return beat.getId();
}

// The number of ventricular pairs the pane's node gives.
int pairsShown(const TFrameArrhythmiaView& pane)
{
    const QString text = pane.treeArrhythmia->topLevelItem(0)->child(0)->text(0);
    // The count follows two spaces and a bracket and ends at a space: in "Pairs  (2 x)" open is 5,
    // the text from 8 is "2 x)" and the result is 2. A label without the bracket gives 0.
    const qsizetype open = text.indexOf("  (");
    return open < 0 ? 0 : text.mid(open + 3).section(' ', 0, 0).toInt();
}

}  // namespace

TEST(ArrhythmiaRefreshTest, AfterBeatsAreDeletedTheQueuedRefreshShowsTheNewResults)
{
    writeWindowTestSettings();
    installBasicTypeLabels();
    // Declared before the window, whose factory lambda holds it by reference, so it outlives the
    // window.
    PaneFactory panes;
    panes.add("arrhythmia", [](QWidget* owner, TErgoStudy* study) { return new TFrameArrhythmiaView(owner, study); });
    MainFormServices services;
    services.makeReviewWindow = [&panes](TErgoStudy* study) { return new TFormStudy(nullptr, study, panes); };
    TMainForm window(std::move(services));
    window.resize(1200, 800);
    window.show();
    window.action("ConfigAutoUpdateResults")->setChecked(true);

    TErgoStudy& study = *openFixtureStudy(*ergoDatabase);
    // Two separate runs of neighbouring beats, so relabelling them makes two pairs.
    const int pairs[] = {beatId(study, 30), beatId(study, 31), beatId(study, 60), beatId(study, 61)};
    study.reclassifyBeats(pairs, 4, "Ventricular");
    study.analyze(nullptr);
    window.openStudyWindow(&study);
    auto& review = static_cast<TFormStudy&>(*window.activeReviewWindow());
    window.action("ShowArrhythmia")->trigger();
    settle();
    auto& pane = dynamic_cast<TFrameArrhythmiaView&>(*review.getView("arrhythmia"));
    ASSERT_TRUE(review.isViewVisible("arrhythmia"));
    const int before = pairsShown(pane);
    // With at least 2 here the last check expects 1 or more, so the 0 of an unread label cannot
    // pass.
    ASSERT_GE(before, 2);

    // Takes the first two ids, beats 30 and 31, so one pair goes and the other stays.
    study.deleteBeats(pairs, 2);
    // Checked before settle(), because the deletion only leaves the results out of date and the
    // refresh is still queued.
    EXPECT_TRUE(study.needsAnalysis());
    settle();
    EXPECT_FALSE(study.needsAnalysis());
    EXPECT_EQ(pairsShown(pane), before - 1);
}

}  // namespace arrhythmia_refresh_test
