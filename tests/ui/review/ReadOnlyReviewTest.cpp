// A study open read-only in the review window: every pane shows it, and no
// menu, context menu or button that would change it can be used; the same
// window over a study that can be written offers each of them.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "displays/BeatClassDisplay.h"
#include "displays/LinearEcgDisplay.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/review/FormStudy.h"
#include "ui/review/FrameAverageView.h"
#include "ui/review/FrameClassificationView.h"
#include "ui/review/FrameECGView.h"
#include "ui/review/FrameEventView.h"
#include "ui/review/FrameTableView.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPaneFixture.h"
#include "ui/review/ReviewPanes.h"

namespace read_only_review_test {

// Opens the review window on the fixture study, first writable and then read-only, and compares
// the enabled state of the panes' commands with what that state allows. A second test goes past
// the window and calls the edits on the study itself. The study's state has to be set before
// openWindow(), so that the panes are built over it. The window may close the study when it
// closes, so the first test reopens it by its id before going on.
class ReadOnlyReviewTest : public ReviewPaneFixture {
protected:
    void openWindow()
    {
        registerReviewPanes(&editor);
        window = std::make_unique<TFormStudy>(nullptr, study, reviewPanes());
        window->resize(1400, 900);
        window->show();
        // The classification's menus follow the keyboard focus, which an active window gives.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The cast's result is dereferenced unchecked, so the key must name a pane whose type is Pane.
    template <typename Pane>
    Pane& pane(const char* key)
    {
        return *dynamic_cast<Pane*>(window->getView(key));
    }

    // A valid beat in a class: every command of the strip's menu applies to it.
    int classifiedBeat() const
    {
        TBeat beat;
        // Ids run from 0 until getBeat() fails. Without a matching beat the result is -1, which
        // the tests reject before they use it.
        for (int id = 0; study->getBeatList()->getBeat(id, beat); ++id)
            if (beat.isValid() && beat.getClassId() > 0) return id;
        return -1;
    }

    // Taken while the study is surely open: after the window closes, the study pointer may no
    // longer be usable, but the id still is.
    const int id = study->getId();
    // Declared before the window, so it is destroyed after the window whose panes were registered
    // with it.
    TFormEventEditor editor{nullptr};
    std::unique_ptr<TFormStudy> window;
};

TEST_F(ReadOnlyReviewTest, OnlyAStudyThatCanBeWrittenOffersTheCommandsThatChangeIt)
{
    const int beatId = classifiedBeat();
    ASSERT_GE(beatId, 0);
    // The writable pass shows that the same steps do enable the commands, so a disabled one in the
    // second pass comes from the study's state and not from a missing selection.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        study->setReadOnlyReason(readOnly ? "no se puede escribir en '/datos' (Permission denied)" : "");
        openWindow();
        const bool offered = !readOnly;

        auto& ecg = pane<TFrameECGView>("ecg");
        // Gives the menu's commands a beat to act on; classifiedBeat() chose one that they all
        // apply to.
        ecg.showBeat(beatId);
        // Stands in for a right click: the menu's states are read after the pane has answered the
        // request. Hiding the menu keeps it from staying open over the later steps.
        emit ecg.ecgDisplay->customContextMenuRequested(QPoint(5, 5));
        ecg.PopupMenu1->hide();
        // A submenu is greyed through its menuAction(), so the two submenus can be checked in one
        // list with a plain action.
        for (QAction* item :
             {ecg.miReclassifyClass->menuAction(), ecg.miReclassifyBeat->menuAction(), ecg.ActionDeleteBeat})
            EXPECT_EQ(item->isEnabled(), offered) << item->text().toStdString();
        EXPECT_EQ(ecg.Button1->isEnabled(), offered) << "a new event";
        EXPECT_EQ(ecg.edHeartAxis->isReadOnly(), readOnly) << "the heart axis";

        window->showView("classification");
        auto& classification = pane<TFrameClassificationView>("classification");
        // Picks the first class shown, so that the group commands have a group to act on.
        clickCell(*classification.classDisplay, 0);
        emit classification.classDisplay->customContextMenuRequested(QPoint(5, 5));
        classification.popupClass->hide();
        EXPECT_EQ(classification.ActionDeleteGroup->isEnabled(), offered) << "a group deleted";
        EXPECT_EQ(classification.miReclassifyClass->menuAction()->isEnabled(), offered) << "a group relabelled";

        window->showView("events");
        auto& events = pane<TFrameEventView>("events");
        EXPECT_EQ(events.ActionNew->isEnabled(), offered);
        for (const char* name : {"ToolButton7", "ToolButton8", "ToolButton1", "ToolButton2", "CheckBox1"})
            EXPECT_EQ(events.findChild<QWidget*>(name)->isEnabled(), offered) << name;
        for (int row = 0; row < events.listEvents->topLevelItemCount(); ++row)
            EXPECT_EQ(events.listEvents->topLevelItem(row)->flags().testFlag(Qt::ItemIsUserCheckable), offered)
                << "the report box of event " << row;

        window->showView("tables");
        auto& tables = pane<TFrameTableView>("tables");
        EXPECT_EQ(tables.ActionEdit->isEnabled(), offered) << "a stage edited";

        window->showView("averages");
        // Found by object name, which gives null when no button has it, hence the check before its
        // use.
        auto* save = pane<TFrameAverageView>("averages").findChild<QPushButton*>("btSave");
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->isEnabled(), offered) << "the measurements saved";

        window->close();
        window.reset();
        // Closing the window may have closed the study. The next pass and the fixture's destructor
        // both use the study pointer, so it must point to an open one again.
        if (!database->isStudyOpen(id)) study = database->openStudy(id);
    }
}

TEST_F(ReadOnlyReviewTest, AReadOnlyStudyKeepsItsBeatsWhateverIsAskedOfIt)
{
    const int beatId = classifiedBeat();
    ASSERT_GE(beatId, 0);
    study->setReadOnlyReason("no se puede escribir en '/datos' (Permission denied)");
    TBeat before;
    ASSERT_TRUE(study->getBeatList()->getBeat(beatId, before));
    // Called on the study directly, with no pane between, so the refusal has to come from the
    // study and not from a disabled command.
    study->deleteBeat(beatId);
    study->reclassifyBeat(beatId, TBeatClassification::getBasicTypeLabel(1));
    TBeat after;
    ASSERT_TRUE(study->getBeatList()->getBeat(beatId, after));
    EXPECT_EQ(after.isValid(), before.isValid());
    EXPECT_EQ(after.getClassId(), before.getClassId());
    // A refused edit must not leave the study marked for a new analysis either.
    EXPECT_FALSE(study->needsAnalysis());
}

}  // namespace read_only_review_test
