// The ECG, beat data and classification panes together in the review window:
// a double click on the strip opens the classification at that beat, and
// each correction reaches every beat pane at once and survives a reopen, and
// a program killed right after it.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <csignal>
#include <utility>

#include <QAction>
#include <QTreeWidget>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/BeatSelectionDisplay.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/ChildProcess.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "support/ScriptedNotifier.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameClassificationView.h"
#include "ui/review/FrameDataView.h"
#include "ui/review/FrameECGView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"

namespace beat_review_window_test {

namespace {

class BeatReviewWindowTest : public ReviewPaneFixture {
protected:
    BeatReviewWindowTest()
    {
        panes.add("ecg", [](QWidget* owner, TErgoStudy* s) { return new TFrameECGView(owner, s, nullptr); });
        panes.add("data", [](QWidget* owner, TErgoStudy* s) { return new TFrameDataView(owner, s); });
        panes.add("classification",
                  [](QWidget* owner, TErgoStudy* s) { return new TFrameClassificationView(owner, s); });
        window = std::make_unique<TFormStudy>(nullptr, study, panes);
        window->resize(1400, 900);
        window->show();
    }

    template <typename Pane>
    Pane& pane(const char* key)
    {
        return *dynamic_cast<Pane*>(window->getView(key));
    }

    TBeat beat(int id) const
    {
        TBeat out;
        EXPECT_TRUE(study->getBeatList()->getBeat(id, out));
        return out;
    }

    ScriptedNotifier notifier;
    PaneFactory panes;
    std::unique_ptr<TFormStudy> window;
};

}  // namespace

TEST_F(BeatReviewWindowTest, ADoubleClickOnTheStripOpensTheClassificationAtThatBeat)
{
    auto& ecg = pane<TFrameECGView>("ecg");
    ecg.showBeat(12);
    emit ecg.ecgDisplay->dblClick(ecg.ecgDisplay);
    EXPECT_TRUE(window->isViewVisible("classification"));
    auto& classification = pane<TFrameClassificationView>("classification");
    EXPECT_EQ(classification.beatsDisplay->selectedBeatId(), 12);
    EXPECT_EQ(classification.beatsDisplay->selectedClassId(), beat(12).getClassId());
    EXPECT_EQ(pane<TFrameDataView>("data").beatId(), 12) << "the selection went to the beat data";
}

// Each correction from the strip: the data pane shows its result at once, the
// study needs its analyses again, and the reopened study holds it.
TEST_F(BeatReviewWindowTest, EachCorrectionReachesTheBeatPanesAndSurvivesAReopen)
{
    auto& ecg = pane<TFrameECGView>("ecg");
    const int id = 30;
    ASSERT_TRUE(beat(id).isValid());
    ecg.showBeat(id);
    struct Case {
        const char* name;
        QAction* action;
        const char* typeLine;
    };
    for (const Case& c : {Case{"false", ecg.ActionDeleteBeat, "Falso latido"},
                          Case{"recovered", ecg.ActionUndeleteBeat, "Tipo= No clasificado"}}) {
        SCOPED_TRACE(c.name);
        ecg.ecgDisplay->setSelectedBeatId(id);
        emit ecg.ecgDisplay->customContextMenuRequested(QPoint(5, 5));
        ecg.PopupMenu1->hide();
        ASSERT_TRUE(c.action->isEnabled());
        c.action->trigger();
        const QTreeWidgetItem* root = pane<TFrameDataView>("data").treeData->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->child(0)->text(0).toStdString(), c.typeLine);
        EXPECT_TRUE(study->needsAnalysis());
    }
    TBeat next;
    ASSERT_TRUE(study->getBeatList()->getBeat(id + 1, next));
    const int falseBeats = study->getBeatClassification()->getDiscardedClass()->getBeatCount();
    const int unclassified = study->getBeatClassification()->getUnclassifiedClass()->getBeatCount();
    const int studyId = study->getId();
    window->close();
    window.reset();
    if (database->isStudyOpen(studyId)) {
        ASSERT_TRUE(database->closeStudy(study));
    }
    study = database->openStudy(studyId);
    ASSERT_NE(study, nullptr);
    EXPECT_TRUE(beat(id).isValid());
    EXPECT_EQ(beat(id).getClassId(), 0);
    EXPECT_EQ(study->getBeatClassification()->getDiscardedClass()->getBeatCount(), falseBeats);
    EXPECT_EQ(study->getBeatClassification()->getUnclassifiedClass()->getBeatCount(), unclassified);
    EXPECT_DOUBLE_EQ(beat(id + 1).getBeatValue(0), next.getBeatValue(0));
}

// A correction is on disk when its handler returns: a program killed right
// after it (here a child that made it through the strip's menu as the user
// does, said so and waited) leaves a study that reopens with it.
TEST_F(BeatReviewWindowTest, ACorrectionSurvivesTheProgramKilledRightAfterIt)
{
    const int id = 30;
    ASSERT_TRUE(beat(id).isValid());
    const int falseBeats = study->getBeatClassification()->getDiscardedClass()->getBeatCount();
    const int studyId = study->getId();
    window.reset();
    ASSERT_TRUE(database->closeStudy(std::exchange(study, nullptr)));
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = startChild([&] {
        ::close(done[0]);
        TErgoStudy* opened = database->openStudy(studyId);
        if (opened == nullptr) return 1;
        TFormStudy review(nullptr, opened, panes);
        review.show();
        auto& ecg = *dynamic_cast<TFrameECGView*>(review.getView("ecg"));
        ecg.showBeat(id);
        emit ecg.ecgDisplay->customContextMenuRequested(QPoint(5, 5));
        ecg.PopupMenu1->hide();
        if (!ecg.ActionDeleteBeat->isEnabled()) return 2;
        ecg.ActionDeleteBeat->trigger();
        if (::write(done[1], "d", 1) != 1) return 3;
        for (;;)
            ::pause();
    });
    ::close(done[1]);
    pollfd reply{done[0], POLLIN, 0};
    char mark = 0;
    const bool told = ::poll(&reply, 1, 30000) == 1 && ::read(done[0], &mark, 1) == 1;
    ::kill(child, SIGKILL);
    const int ended = waitChild(child);
    ::close(done[0]);
    ASSERT_TRUE(told) << "the child ended with " << ended;
    EXPECT_EQ(ended, -SIGKILL);
    study = database->openStudy(studyId);
    ASSERT_NE(study, nullptr);
    EXPECT_FALSE(beat(id).isValid());
    EXPECT_EQ(study->getBeatClassification()->getDiscardedClass()->getBeatCount(), falseBeats + 1);
}

}  // namespace beat_review_window_test
