// The ECG, beat data and classification panes together in the review window:
// a double click on the strip opens the classification at that beat, and
// each correction reaches every beat pane at once and survives a reopen, and
// a program killed right after it; the window fits a netbook's screen.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <csignal>
#include <functional>
#include <utility>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/BeatSelectionDisplay.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/ChildProcess.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoProtocol.h"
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
    // The popup's items are made anew at each opening: each case finds its own.
    const auto labelItem = [](QMenu* menu, int index) {
        return [menu, index] { return menu->actions().value(index); };
    };
    struct Case {
        const char* name;
        std::function<QAction*()> item;
        QString typeLine;
    };
    const Case cases[] = {{"false", [&] { return ecg.ActionDeleteBeat; }, "Falso latido"},
                          {"recovered", [&] { return ecg.ActionUndeleteBeat; }, "Tipo= No clasificado"},
                          {"relabelled", labelItem(ecg.miReclassifyBeat, 1), {}},
                          {"class relabelled", labelItem(ecg.miReclassifyClass, 2), {}}};
    QString label;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecg.ecgDisplay->setSelectedBeatId(id);
        emit ecg.ecgDisplay->customContextMenuRequested(QPoint(5, 5));
        ecg.PopupMenu1->hide();
        QAction* item = c.item();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        if (c.typeLine.isEmpty()) label = item->text();
        item->trigger();
        const QTreeWidgetItem* root = pane<TFrameDataView>("data").treeData->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->child(0)->text(0).toStdString(),
                  (c.typeLine.isEmpty() ? "Tipo= " + label : c.typeLine).toStdString());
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
    const TBeatClass* relabelled = study->getBeatClassification()->getClass(beat(id).getClassId());
    ASSERT_NE(relabelled, nullptr);
    EXPECT_EQ(relabelled->getLabel(), label.toStdString());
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

// On a netbook's 1024 x 600 screen, less the window's frame and a task bar,
// the window fits with every control of the strip's tool bar whole, none over
// another or over the strip.
TEST_F(BeatReviewWindowTest, TheWindowFitsANetbookScreenWithTheStripsToolBarWhole)
{
    // A treadmill test shows every control, the stage steps and "Evento..." too.
    window.reset();
    study->getProtocol()->setType(0);
    window = std::make_unique<TFormStudy>(nullptr, study, panes);
    window->show();
    const QSize netbook(1000, 520);
    EXPECT_LE(window->minimumSizeHint().width(), netbook.width());
    window->resize(netbook);
    QCoreApplication::processEvents();
    ASSERT_EQ(window->size(), netbook);
    auto& ecg = pane<TFrameECGView>("ecg");
    const QRect strip(ecg.ecgDisplay->mapTo(&ecg, QPoint(0, 0)), ecg.ecgDisplay->size());
    EXPECT_GE(strip.height(), 250) << "room left for the strip";
    std::vector<QRect> placed;
    for (QWidget* control : std::initializer_list<QWidget*>{
             ecg.btChannels, ecg.edJumpToTime, ecg.btJumpToTime, ecg.cbScale, ecg.cbTimeScale, ecg.sbAnnotations,
             ecg.checkFilterLineNotch, ecg.checkFilterLowPass, ecg.checkFilterBaseline, ecg.sbStageInfo,
             ecg.sbCalibrators, ecg.btPreviousStage, ecg.btNextStage, ecg.Button1, ecg.checkPacemaker}) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_TRUE(control->isVisible());
        const QRect at(control->mapTo(&ecg, QPoint(0, 0)), control->size());
        EXPECT_TRUE(ecg.rect().contains(at)) << "cut by the pane";
        const int least = control->minimumWidth() > 0 ? control->minimumWidth() : control->minimumSizeHint().width();
        EXPECT_GE(at.width(), least) << "squeezed";
        EXPECT_LE(at.bottom(), strip.top()) << "over the strip";
        for (const QRect& other : placed)
            EXPECT_FALSE(at.intersects(other)) << "over another control";
        placed.push_back(at);
    }
}

}  // namespace beat_review_window_test
