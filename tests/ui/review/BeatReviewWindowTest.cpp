// The ECG, beat data and classification panes together in the review window:
// a double click on the strip opens the classification at that beat, and
// each correction reaches every beat pane at once and survives a reopen, and
// a program killed right after it; the window fits a netbook's screen.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/BeatClassDisplay.h"
#include "displays/BeatSelectionDisplay.h"
#include "displays/LinearEcgDisplay.h"
#include "platform/ChildProcess.h"
#include "platform/NumberFormat.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoProtocol.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameClassificationView.h"
#include "ui/review/FrameDataView.h"
#include "ui/review/FrameECGView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"

namespace beat_review_window_test {

namespace {

// A study's beats and classes: each beat's validity, class and RR, and each
// class's label and members (0 the unclassified beats, -1 the false ones).
struct StudyState {
    std::vector<std::tuple<bool, int, double>> beats;
    std::map<int, std::pair<std::string, std::vector<int>>> classes;
    bool operator==(const StudyState&) const = default;
};

StudyState stateOf(const TBeatList& beats, TBeatClassification& classes)
{
    StudyState state;
    TBeat beat;
    for (int id = 0; beats.getBeat(id, beat); ++id)
        state.beats.emplace_back(beat.isValid(), beat.getClassId(), beat.getBeatValue(TBeat::rrValue));
    const auto add = [&](int code, TBeatClass* beatClass) {
        std::vector<int> members = beatClass->getBeatIds();
        std::sort(members.begin(), members.end());
        state.classes[code] = {beatClass->getLabel(), members};
    };
    for (TBeatClass* beatClass = classes.firstClass(); beatClass; beatClass = classes.nextClass())
        add(beatClass->getCode(), beatClass);
    add(0, classes.getUnclassifiedClass());
    add(-1, classes.getDiscardedClass());
    return state;
}

// "" for equal states, else where they first differ.
std::string firstDifference(const StudyState& found, const StudyState& expected)
{
    std::ostringstream out;
    if (found.beats.size() != expected.beats.size())
        out << found.beats.size() << " beats, not " << expected.beats.size();
    for (std::size_t id = 0; out.str().empty() && id < std::min(found.beats.size(), expected.beats.size()); ++id)
        if (found.beats[id] != expected.beats[id])
            out << "beat " << id << ": valid " << std::get<0>(found.beats[id]) << " class "
                << std::get<1>(found.beats[id]) << " RR " << std::get<2>(found.beats[id]) << ", not valid "
                << std::get<0>(expected.beats[id]) << " class " << std::get<1>(expected.beats[id]) << " RR "
                << std::get<2>(expected.beats[id]);
    for (const auto& [code, entry] : expected.classes) {
        if (!out.str().empty()) break;
        const auto found_ = found.classes.find(code);
        if (found_ == found.classes.end())
            out << "class " << code << " missing";
        else if (found_->second != entry)
            out << "class " << code << ": '" << found_->second.first << "' of " << found_->second.second.size()
                << " beats, not '" << entry.first << "' of " << entry.second.size();
    }
    if (out.str().empty() && found.classes.size() != expected.classes.size())
        out << found.classes.size() << " classes, not " << expected.classes.size();
    return out.str();
}

class BeatReviewWindowTest : public ReviewPaneFixture {
protected:
    BeatReviewWindowTest()
    {
        panes.add("ecg", [](QWidget* owner, TErgoStudy* s) { return new TFrameECGView(owner, s, nullptr); });
        panes.add("data", [](QWidget* owner, TErgoStudy* s) { return new TFrameDataView(owner, s); });
        panes.add("classification",
                  [](QWidget* owner, TErgoStudy* s) { return new TFrameClassificationView(owner, s); });
        openWindow();
    }

    void openWindow()
    {
        window = std::make_unique<TFormStudy>(nullptr, study, panes);
        window->resize(1400, 900);
        window->show();
        // The grids' menus follow the keyboard focus, which an active window gives.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Closes the window, which closes the study, then opens the study and the window again.
    void closeAndReopen()
    {
        const int studyId = study->getId();
        window->close();
        window.reset();
        if (database->isStudyOpen(studyId)) {
            ASSERT_TRUE(database->closeStudy(study));
        }
        study = database->openStudy(studyId);
        if (study) openWindow();
    }

    template <typename Pane>
    Pane& pane(const char* key)
    {
        return *dynamic_cast<Pane*>(window->getView(key));
    }
    TFrameECGView& ecg() { return pane<TFrameECGView>("ecg"); }
    TFrameDataView& data() { return pane<TFrameDataView>("data"); }
    TFrameClassificationView& classification() { return pane<TFrameClassificationView>("classification"); }

    TBeat beat(int id) const
    {
        TBeat out;
        EXPECT_TRUE(study->getBeatList()->getBeat(id, out));
        return out;
    }

    // The nearest valid beat after (step 1) or before (step -1) the beat; false when there is none.
    bool validNeighbour(int id, int step, TBeat& out) const
    {
        for (int other = id + step; study->getBeatList()->getBeat(other, out); other += step)
            if (out.isValid()) return true;
        return false;
    }

    // The type line the beat data shows for the beat as the study now holds it.
    std::string typeLine(int id) const
    {
        const TBeat shown = beat(id);
        if (!shown.isValid()) return "Falso latido";
        const TBeatClass* beatClass = study->getBeatClassification()->getClass(shown.getClassId());
        return "Tipo= " + (shown.getClassId() > 0 && beatClass ? beatClass->getLabel() : "No clasificado");
    }

    // The beat data's line under its root, "" when it has none.
    std::string dataLine(int row)
    {
        const QTreeWidgetItem* root = data().treeData->topLevelItem(0);
        return root && root->child(row) ? root->child(row)->text(0).toStdString() : std::string();
    }

    // The strip's popup opened at its selected beat, as a right click opens it.
    void stripMenu()
    {
        emit ecg().ecgDisplay->customContextMenuRequested(QPoint(5, 5));
        ecg().PopupMenu1->hide();
    }

    // The study's files as a reader of its own finds them now, in copies, so the open study's stay untouched.
    StudyState stateOnDisk() const
    {
        TempFolder copies;
        std::filesystem::copy_file(studyFile(".beats"), copies.file("copy.beats"));
        std::filesystem::copy_file(studyFile(".class"), copies.file("copy.class"));
        TRawFileBeatList beats(study->getSignal(), copies.file("copy.beats").c_str(), 0);
        TRawFileBeatClassification classes(study->getSignal(), &beats, copies.file("copy.class").c_str(),
                                           TRawFileBeatClassification::openMode);
        return stateOf(beats, classes);
    }

    ScriptedNotifier notifier;
    PaneFactory panes;
    std::unique_ptr<TFormStudy> window;
};

}  // namespace

TEST_F(BeatReviewWindowTest, ADoubleClickOnTheStripOpensTheClassificationAtThatBeat)
{
    auto& ecg = this->ecg();
    ecg.showBeat(12);
    emit ecg.ecgDisplay->dblClick(ecg.ecgDisplay);
    EXPECT_TRUE(window->isViewVisible("classification"));
    auto& classification = pane<TFrameClassificationView>("classification");
    EXPECT_EQ(classification.beatsDisplay->selectedBeatId(), 12);
    EXPECT_EQ(classification.beatsDisplay->selectedClassId(), beat(12).getClassId());
    EXPECT_EQ(pane<TFrameDataView>("data").beatId(), 12) << "the selection went to the beat data";
}

// Each correction, from the strip's popup or the classification's grids, as
// the physician makes it: every beat pane refreshed once (one out of sight
// when it is shown) and agreeing on the
// selected beat, the next beat's RR as the study model repairs it, the study
// needing its analyses again, and the files already holding the edit before
// the close, for any other reader and for the reopened study.
TEST_F(BeatReviewWindowTest, EachCorrectionReachesEveryBeatPaneAndTheFilesAtOnce)
{
    const int id = 30;
    ASSERT_TRUE(beat(id).isValid());
    ASSERT_GT(beat(id).getClassId(), 0);
    // Valid beats of classes with members to mark, away from the first and from each other.
    const auto classified = [&](int from) {
        for (int candidate = from; candidate < study->getBeatList()->getCount(); ++candidate) {
            const TBeatClass* beatClass = study->getBeatClassification()->getClass(beat(candidate).getClassId());
            if (beat(candidate).isValid() && beatClass && beatClass->getBeatCount() >= 4) return candidate;
        }
        return -1;
    };
    const int marked = classified(40);
    const int shown = classified(70);
    ASSERT_GE(marked, 0);
    ASSERT_GE(shown, 0);
    // Each case marks what the physician chooses and opens the menu, giving the item then chosen.
    struct Case {
        const char* name;
        bool fromStrip;
        bool classificationOpen;  // opened at the beat first, as a double click on the strip opens it
        int walkFrom;             // the beat picked first, whose next valid beat's RR is read
        std::function<QAction*()> choose;
    };
    const auto gridMenu = [](BeatGrid& grid, QMenu& popup) {
        emit grid.customContextMenuRequested(QPoint(5, 5));
        popup.hide();
    };
    const Case cases[] = {
        {"one beat deleted", true, false, id, [&] { return stripMenu(), ecg().ActionDeleteBeat; }},
        {"recovered", true, false, id, [&] { return stripMenu(), ecg().ActionUndeleteBeat; }},
        {"relabelled", true, false, id, [&] { return stripMenu(), ecg().miReclassifyBeat->actions().value(1); }},
        {"class relabelled", true, false, id, [&] { return stripMenu(), ecg().miReclassifyClass->actions().value(2); }},
        {"marked beats relabelled", false, true, marked,
         [&] {
             auto& grid = *classification().beatsDisplay;
             for (int cell = 0; cell < 3; ++cell)
                 clickCell(grid, cell, Qt::ControlModifier);
             EXPECT_EQ(grid.getMultipleSelectionCount(), 3);
             gridMenu(grid, *classification().popupBeat);
             EXPECT_TRUE(classification().miReclassifyBeat->menuAction()->isEnabled());
             return classification().miReclassifyBeat->actions().value(3);
         }},
        {"deleted on the strip with the classification open at it", true, true, shown,
         [&] { return stripMenu(), ecg().ActionDeleteBeat; }},
        {"class deleted", false, true, marked, [&] {
             clickCell(*classification().classDisplay, 0);
             gridMenu(*classification().classDisplay, *classification().popupClass);
             notifier.expect(ExpectedBox("Se eliminarán todos los latidos del grupo seleccionado. ¿Continuar?",
                                         MessageButtons::YesNo, MessageAnswer::Yes, "Atención"));
             return classification().ActionDeleteGroup;
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecg().showBeat(c.walkFrom);
        if (c.classificationOpen) emit ecg().ecgDisplay->dblClick(ecg().ecgDisplay);
        QAction* item = c.choose();
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        const StudyState before = stateOf(*study->getBeatList(), *study->getBeatClassification());
        const double stripStart = ecg().stripStartTime();
        int dataRefreshes = 0;
        int treeRefreshes = 0;
        QObject::connect(data().treeData->model(), &QAbstractItemModel::modelReset, [&] { ++dataRefreshes; });
        QObject::connect(classification().classTree->model(), &QAbstractItemModel::modelReset,
                         [&] { ++treeRefreshes; });
        QSignalSpy stripPicks(&ecg(), &TFrameStudyView::selectBeat);
        item->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(dataRefreshes, 1) << "the beat data";
        // A pane out of sight refreshes when it is shown, once.
        const bool treeInSight = window->isViewVisible("classification");
        EXPECT_EQ(treeRefreshes, treeInSight ? 1 : 0) << "the classification's tree";
        if (!treeInSight) {
            window->showView("classification");
            EXPECT_EQ(treeRefreshes, 1) << "the classification's tree, shown";
            window->hideView("classification");
        }
        if (c.fromStrip) {
            EXPECT_EQ(stripPicks.count(), 0) << "the strip keeps the beat the physician corrected";
            EXPECT_EQ(ecg().selectedBeatId(), c.walkFrom);
            EXPECT_DOUBLE_EQ(ecg().stripStartTime(), stripStart);
        } else {
            EXPECT_EQ(ecg().selectedBeatId(), classification().beatsDisplay->selectedBeatId())
                << "the strip follows the beat the grid frames after its edit";
        }
        EXPECT_EQ(data().beatId(), ecg().selectedBeatId()) << "the beat data shows the strip's beat";
        EXPECT_EQ(dataLine(0), typeLine(data().beatId()));
        EXPECT_TRUE(study->needsAnalysis());

        // The physician walks on to the next beat with the keyboard.
        ecg().showBeat(c.walkFrom);
        ecg().ecgDisplay->setFocus();
        QTest::keyClick(ecg().ecgDisplay, Qt::Key_Right);
        QCoreApplication::processEvents();
        TBeat next, previous;
        ASSERT_TRUE(validNeighbour(c.walkFrom, 1, next));
        ASSERT_EQ(data().beatId(), next.getId());
        ASSERT_TRUE(validNeighbour(next.getId(), -1, previous));
        const double rr = next.getBeatValue(TBeat::rrValue);
        // The leads' R waves lie some milliseconds apart.
        EXPECT_NEAR(rr, next.getTime() - previous.getTime(), 0.05) << "repaired over the valid beats";
        EXPECT_EQ(dataLine(2), "RR= " + numberformat::formatFloat(rr, "0.00 'seg.'", "."));

        const StudyState after = stateOf(*study->getBeatList(), *study->getBeatClassification());
        EXPECT_NE(after, before);
        EXPECT_EQ(firstDifference(stateOnDisk(), after), "") << "another reader of the files before the close";
        closeAndReopen();
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(firstDifference(stateOf(*study->getBeatList(), *study->getBeatClassification()), after), "")
            << "the reopened study";
    }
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

// The beat data's panel is wide enough for every line of a beat whole, a
// long subtype label on its type line too, so nothing is cut at the panel's
// edge nor needs the scroll bar across.
TEST_F(BeatReviewWindowTest, TheBeatDataShowsEveryLineWholeALongTypeLabelToo)
{
    const std::string longLabel = addLongestLabel("RR prematuro");
    TBeatClassification* classes = study->getBeatClassification();
    int id = 12;
    while (!(beat(id).isValid() && beat(id).getClassId() > 0))
        ++id;
    classes->labelClass(beat(id).getClassId(), longLabel.c_str());
    window.reset();
    openWindow();
    ecg().showBeat(id);
    QCoreApplication::processEvents();
    const QTreeWidget& tree = *data().treeData;
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    ASSERT_EQ(dataLine(0), "Tipo= " + longLabel);
    int lines = 0;
    for (QTreeWidgetItemIterator it(data().treeData); *it; ++it) {
        if ((*it)->parent() == nullptr) continue;
        const QRect row = tree.visualItemRect(*it);
        if (row.isEmpty()) continue;
        const int textEnd = row.left() + tree.fontMetrics().horizontalAdvance((*it)->text(0));
        EXPECT_LE(textEnd, tree.viewport()->width()) << (*it)->text(0).toStdString();
        ++lines;
    }
    EXPECT_GT(lines, 10);
    EXPECT_FALSE(tree.horizontalScrollBar()->isVisible());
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
