// The classification pane over the fixture study: the tree and status texts,
// the false-beat corrections with their questions, the false-beat root, the
// beat the review window asks for, and marks and tree nodes that must name
// what the physician chose after an edit.

#include "ui/review/FrameClassificationView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "displays/BeatClassDisplay.h"
#include "displays/BeatSelectionDisplay.h"
#include "platform/Translator.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "support/ScriptedNotifier.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_classification_view_test {

namespace {

class FrameClassificationViewTest : public ReviewPaneFixture {
protected:
    std::unique_ptr<TFrameClassificationView> makePane()
    {
        auto pane = std::make_unique<TFrameClassificationView>(nullptr, study);
        pane->setEdits(studyEdits());
        pane->resize(1200, 700);
        pane->show();
        pane->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(pane.get()));
        return pane;
    }

    int count(int code) const
    {
        TBeatClassification* classes = study->getBeatClassification();
        TBeatClass* beatClass = code > 0    ? classes->getClass(code)
                                : code == 0 ? classes->getUnclassifiedClass()
                                            : classes->getDiscardedClass();
        return beatClass ? beatClass->getBeatCount() : 0;
    }

    static QTreeWidgetItem* node(TFrameClassificationView& pane, int tag)
    {
        for (QTreeWidgetItemIterator it(pane.classTree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == tag) return *it;
        return nullptr;
    }

    ScriptedNotifier notifier;
};

}  // namespace

TEST_F(FrameClassificationViewTest, TheTreeCountsEveryLabelAndTheStatusBarsNameWhatIsShown)
{
    auto pane = makePane();
    TBeatClassification* classes = study->getBeatClassification();
    const int total = classes->countBeats("");
    ASSERT_EQ(pane->classTree->topLevelItemCount(), 3);
    EXPECT_EQ(pane->classTree->topLevelItem(0)->text(0).toStdString(),
              "Latidos clasificados  [" + std::to_string(total) + "]");
    EXPECT_EQ(pane->classTree->topLevelItem(1)->text(0).toStdString(),
              "Latidos no clasificados   [" + std::to_string(count(0)) + "]");
    EXPECT_EQ(pane->classTree->topLevelItem(2)->text(0).toStdString(),
              "Falsos latidos   [" + std::to_string(count(-1)) + "]");
    const QTreeWidgetItem* normal = pane->classTree->topLevelItem(0)->child(0);
    EXPECT_EQ(normal->text(0).toStdString(), std::string(classes->getLabel(0)) + "   [" +
                                                 std::to_string(classes->countBeats(classes->getLabel(0))) + "]");
    EXPECT_EQ(pane->classTree->currentItem(), pane->classTree->topLevelItem(0));
    EXPECT_EQ(pane->statusClass->text().toStdString(), "Todas las morfologías  (" +
                                                           std::to_string(classes->countClasses("")) + " grupos, " +
                                                           std::to_string(total) + " latidos en total)");
    const int shown = pane->beatsDisplay->selectedClassId();
    ASSERT_GT(shown, 0);
    EXPECT_EQ(pane->statusBeats->text().toStdString(),
              "Grupo de latidos de morfología: " + classes->getClass(shown)->getLabel() + "  (" +
                  std::to_string(count(shown)) + " latidos)");
    EXPECT_EQ(pane->cbChannel->count(), 13) << "CM5 listed whatever the setting";
}

// A study whose beats were never grouped into morphologies (recorded before its beats were classified after
// the test): its class file lists no beat, and every valid beat shows unclassified, counted, the pane opening on
// them rather than on an empty grid of classes.
TEST_F(FrameClassificationViewTest, AStudyNeverClassifiedOpensOnItsValidBeatsCountedAsUnclassified)
{
    const int id = study->getId();
    const std::string classFile = studyFile(".class");
    database->closeStudy(study);
    writeFile(classFile, "");
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    int valid = 0;
    int firstValid = -1;
    TBeat beat;
    for (bool read = study->getBeatList()->getFirstBeat(beat); read;
         read = study->getBeatList()->getNextBeat(beat.getId(), beat)) {
        if (!beat.isValid()) continue;
        if (valid++ == 0) firstValid = beat.getId();
    }
    ASSERT_GT(valid, 50);

    auto pane = makePane();
    EXPECT_EQ(pane->classTree->topLevelItem(0)->text(0).toStdString(), "Latidos clasificados  [0]");
    EXPECT_EQ(pane->classTree->topLevelItem(1)->text(0).toStdString(),
              "Latidos no clasificados   [" + std::to_string(valid) + "]");
    EXPECT_EQ(pane->classTree->currentItem(), pane->classTree->topLevelItem(1));
    EXPECT_TRUE(pane->panelClass->isHidden());
    EXPECT_EQ(pane->beatsDisplay->selectedClassId(), 0);
    EXPECT_EQ(pane->beatsDisplay->selectedBeatId(), firstValid);
    EXPECT_EQ(pane->statusBeats->text().toStdString(),
              "Latidos no clasificados  (" + std::to_string(valid) + " latidos)");
}

// The basic types' labels are the colour tables' keys and stay Spanish in memory and in the class file; the tree
// shows them in the interface's language.
TEST_F(FrameClassificationViewTest, TheBasicTypesLabelsShowInTheInterfacesLanguage)
{
    const TBeatClassification::BasicTypeLabels kept = TBeatClassification::basicTypeLabels();
    const auto restore = qScopeGuard([&] { TBeatClassification::restoreBasicTypeLabels(kept); });
    // The program's labels, as start-up sets them from the type labels' catalogue in either language.
    TBeatClassification::restoreBasicTypeLabels(
        {"Normal", "Ventricular", "Fusion", "Supra ventricular", "Indeterminado"});
    database->closeStudy(study);
    study = openFixtureStudy(*database);
    study->getBeatClassification()->addSubtypeLabel(4, "RR prematuro");
    const std::pair<const char*, QStringList> cases[] = {
        {"es", {"Normal", "Ventricular", "Fusion", "Supra ventricular", "Indeterminado", "Indeterminado/RR prematuro"}},
        {"en", {"Normal", "Ventricular", "Fusion", "Supraventricular", "Undetermined", "Undetermined/RR prematuro"}}};
    for (const auto& [language, expected] : cases) {
        SCOPED_TRACE(language);
        applicationTranslator().setLanguage(language);
        auto pane = makePane();
        applicationTranslator().setLanguage("es");
        const QTreeWidgetItem* labels = pane->classTree->topLevelItem(0);
        ASSERT_EQ(labels->childCount(), 6);
        QStringList shown;
        for (int i = 0; i < 6; ++i)
            shown << labels->child(i)->text(0).section("   [", 0, 0);
        EXPECT_EQ(shown, expected);
    }
}

// A class file may hold a label in other letter case than the list's: the
// class counts under the list's label, and choosing that label shows it.
TEST_F(FrameClassificationViewTest, AClassLabelledInOtherLetterCaseCountsUnderTheListLabel)
{
    TBeatClassification* classes = study->getBeatClassification();
    classes->addSubtypeLabel(4, "Bigeminado");
    int index = 0;
    for (; classes->getLabel(index) != nullptr; ++index)
        if (std::string(classes->getLabel(index)).ends_with("/Bigeminado")) break;
    ASSERT_NE(classes->getLabel(index), nullptr);
    const std::string listLabel = classes->getLabel(index);
    TBeatClass& relabelled = *classes->firstClass();
    relabelled.setLabel(4, "BIGEMINADO");
    ASSERT_NE(relabelled.getLabel(), listLabel);
    auto pane = makePane();
    QTreeWidgetItem* labelNode = node(*pane, 200 + index);
    ASSERT_NE(labelNode, nullptr);
    EXPECT_EQ(labelNode->text(0).toStdString(), listLabel + "   [" + std::to_string(relabelled.getBeatCount()) + "]");
    pane->classTree->setCurrentItem(labelNode);
    EXPECT_EQ(pane->classDisplay->selectedClassId(), relabelled.getCode());
}

// A long status text (a long subtype label chosen in the tree, then its
// class in the grid) never widens its panel: the tree and both grids keep
// their widths and columns, and the whole text stays in the status' hint.
TEST_F(FrameClassificationViewTest, ALongStatusTextLeavesTheTreeAndGridsAsTheyWere)
{
    const std::string longLabel = addLongestLabel("RR prematuro aislado");
    TBeatClassification* classes = study->getBeatClassification();
    int index = 0;
    while (classes->getLabel(index) != longLabel)
        ++index;
    classes->labelClass(classes->firstClass()->getCode(), longLabel.c_str());
    auto pane = makePane();
    pane->resize(900, 500);
    QCoreApplication::processEvents();
    const QList<int> widths = pane->splitter->sizes();
    const int classColumns = pane->classDisplay->columns();
    const int beatColumns = pane->beatsDisplay->columns();

    pane->classTree->setCurrentItem(node(*pane, 200 + index));
    // A label's new minimum reaches the splitter one layout level per round of the event loop.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
    ASSERT_NE(pane->statusClass->text().indexOf(QString::fromStdString(longLabel)), -1);
    ASSERT_NE(pane->statusBeats->text().indexOf(QString::fromStdString(longLabel)), -1);
    EXPECT_EQ(pane->splitter->sizes(), widths);
    EXPECT_EQ(pane->classDisplay->columns(), classColumns);
    EXPECT_EQ(pane->beatsDisplay->columns(), beatColumns);
    EXPECT_EQ(pane->statusClass->toolTip(), pane->statusClass->text());
    EXPECT_EQ(pane->statusBeats->toolTip(), pane->statusBeats->text());
}

TEST_F(FrameClassificationViewTest, OneBeatGoesWithoutAQuestionAndThreeMarkedOnlyAfterYes)
{
    auto pane = makePane();
    BeatGrid& beats = *pane->beatsDisplay;
    const int shown = beats.getMultipleSelectionCount() == 0 ? pane->beatsDisplay->selectedClassId() : -2;
    ASSERT_GE(count(shown), 5);
    const int falseBefore = count(-1);
    clickCell(beats, 0);
    pane->ActionDeleteBeat->trigger();
    EXPECT_EQ(count(-1), falseBefore + 1) << "no box for a single beat";

    for (int i = 0; i < 3; ++i)
        clickCell(beats, i, Qt::ControlModifier);
    ASSERT_EQ(beats.getMultipleSelectionCount(), 3);
    notifier.expect(ExpectedBox("Se eliminarán 3 latido(s) seleccionado(s). ¿Continuar?", MessageButtons::YesNo,
                                MessageAnswer::No, "Atención"));
    pane->ActionDeleteBeat->trigger();
    EXPECT_EQ(count(-1), falseBefore + 1) << "No changes nothing";
    notifier.expect(ExpectedBox("Se eliminarán 3 latido(s) seleccionado(s). ¿Continuar?", MessageButtons::YesNo,
                                MessageAnswer::Yes, "Atención"));
    pane->ActionDeleteBeat->trigger();
    EXPECT_EQ(count(-1), falseBefore + 4);
    EXPECT_EQ(beats.getMultipleSelectionCount(), 0);
}

TEST_F(FrameClassificationViewTest, AClassDeletedWholeLeavesTheGridAndCountsUnderFalseBeats)
{
    auto pane = makePane();
    clickCell(*pane->classDisplay, 0);
    const int code = pane->classDisplay->selectedClassId();
    const int members = count(code);
    const int falseBefore = count(-1);
    ASSERT_GT(members, 0);
    notifier.expect(ExpectedBox("Se eliminarán todos los latidos del grupo seleccionado. ¿Continuar?",
                                MessageButtons::YesNo, MessageAnswer::Yes, "Atención"));
    pane->ActionDeleteGroup->trigger();
    pane->updateView();
    EXPECT_EQ(study->getBeatClassification()->getClass(code), nullptr) << "an emptied class is gone";
    EXPECT_EQ(count(-1), falseBefore + members);
    EXPECT_NE(pane->classDisplay->selectedClassId(), code);
    EXPECT_NE(pane->classTree->topLevelItem(2)->text(0).indexOf(QString::number(falseBefore + members)), -1);
}

TEST_F(FrameClassificationViewTest, TheFalseBeatsRootHidesTheClassGridAndOffersOnlyTheRecovery)
{
    study->deleteBeat(3);
    auto pane = makePane();
    pane->classTree->setCurrentItem(node(*pane, TFrameClassificationView::falseBeatsTag));
    EXPECT_TRUE(pane->panelClass->isHidden());
    EXPECT_EQ(pane->beatsDisplay->selectedClassId(), -1);
    pane->beatsDisplay->setFocus();
    clickCell(*pane->beatsDisplay, 0);
    EXPECT_TRUE(pane->ActionUndeleteBeat->isEnabled());
    EXPECT_FALSE(pane->ActionDeleteBeat->isEnabled());
    EXPECT_FALSE(pane->miReclassifyBeat->menuAction()->isEnabled());
    EXPECT_FALSE(pane->ActionDeleteGroup->isEnabled());
    EXPECT_TRUE(pane->statusBeats->text().startsWith("Falsos latidos  ("));
}

TEST_F(FrameClassificationViewTest, TheWindowsBeatIsShownInItsClassWithoutBeingAnnounced)
{
    study->deleteBeat(7);
    auto pane = makePane();
    QSignalSpy picks(pane.get(), &TFrameStudyView::selectBeat);
    pane->selectBeat(7);
    EXPECT_EQ(pane->classTree->currentItem(), node(*pane, TFrameClassificationView::falseBeatsTag));
    EXPECT_EQ(pane->beatsDisplay->selectedClassId(), -1);
    EXPECT_EQ(pane->beatsDisplay->selectedBeatId(), 7);
    EXPECT_TRUE(pane->panelClass->isHidden());

    TBeat beat;
    ASSERT_TRUE(study->getBeatList()->getBeat(20, beat));
    ASSERT_GT(beat.getClassId(), 0);
    pane->selectBeat(20);
    EXPECT_EQ(pane->beatsDisplay->selectedBeatId(), 20);
    EXPECT_EQ(pane->classDisplay->selectedClassId(), beat.getClassId());
    EXPECT_FALSE(pane->panelClass->isHidden());
    EXPECT_EQ(picks.count(), 0);
}

// A beat whose stored class code names no class (a class file cut short):
// the first root is chosen, and the grids follow it rather than the label
// chosen before or a class that is not there.
TEST_F(FrameClassificationViewTest, ABeatWhoseClassIsGoneSelectsTheFirstRootAndTheGridsFollowIt)
{
    TBeat orphan;
    ASSERT_TRUE(study->getBeatList()->getBeat(20, orphan));
    ASSERT_TRUE(orphan.isValid());
    orphan.setClassId(9999);
    study->getBeatList()->updateBeat(orphan);
    auto pane = makePane();
    pane->classTree->setCurrentItem(node(*pane, TFrameClassificationView::labelTag));
    ASSERT_FALSE(pane->classDisplay->selectedTypeLabel().empty());
    pane->selectBeat(20);
    EXPECT_EQ(pane->classTree->currentItem(), pane->classTree->topLevelItem(0));
    EXPECT_EQ(pane->classDisplay->selectedTypeLabel(), "") << "every class shown, as the first root shows them";
    EXPECT_GT(pane->classDisplay->selectedClassId(), 0);
    EXPECT_EQ(pane->beatsDisplay->selectedClassId(), pane->classDisplay->selectedClassId());
    EXPECT_FALSE(pane->statusBeats->text().isEmpty());
}

// Marks made before an edit are gone after the refresh, so a later deletion
// acts only on beats marked anew.
TEST_F(FrameClassificationViewTest, MarksAreClearedByTheRefreshAndTheTreeKeepsTheChosenLabel)
{
    auto pane = makePane();
    clickCell(*pane->beatsDisplay, 1, Qt::ControlModifier);
    clickCell(*pane->beatsDisplay, 2, Qt::ControlModifier);
    ASSERT_EQ(pane->beatsDisplay->getMultipleSelectionCount(), 2);
    pane->updateView();
    EXPECT_EQ(pane->beatsDisplay->getMultipleSelectionCount(), 0);
    EXPECT_EQ(pane->classDisplay->getMultipleSelectionCount(), 0);

    // A new label adds a node above the second root: it stays chosen, with its grids.
    pane->classTree->setCurrentItem(node(*pane, TFrameClassificationView::unclassifiedTag));
    TBeatClassification* classes = study->getBeatClassification();
    classes->addSubtypeLabel(0, "Nuevo");
    study->reclassifyClass(classes->firstClass()->getCode(), (std::string(classes->getLabel(0)) + "/Nuevo").c_str());
    pane->updateView();
    ASSERT_NE(node(*pane, TFrameClassificationView::unclassifiedTag), nullptr);
    EXPECT_EQ(pane->classTree->currentItem(), node(*pane, TFrameClassificationView::unclassifiedTag));
    EXPECT_EQ(pane->beatsDisplay->selectedClassId(), 0);
}

// A save that fails (the class file, rewritten whole, cannot grow) is shown
// once with its reason; the change stays on screen and the next edit writes it.
// A deletion that cannot be saved is shown once with its reason and taken back whole, on screen and on disk;
// the next one is saved alone.
TEST_F(FrameClassificationViewTest, AFailedSaveIsShownOnceWithItsReasonAndTheEditIsTakenBackWhole)
{
    auto pane = makePane();
    TBeatSelectionDisplay& beats = *pane->beatsDisplay;
    clickCell(beats, 0);
    const int first = beats.selectedBeatId();
    ASSERT_GE(first, 0);
    const int falseBefore = count(-1);
    expectFailedSave("TFrameClassificationView", [&] { pane->ActionDeleteBeat->trigger(); });
    pane->updateView();
    EXPECT_EQ(count(-1), falseBefore) << "taken back";
    EXPECT_NE(node(*pane, TFrameClassificationView::falseBeatsTag)->text(0).indexOf(QString::number(falseBefore)), -1);

    clickCell(beats, 1);
    const int second = beats.selectedBeatId();
    ASSERT_NE(second, first);
    pane->ActionDeleteBeat->trigger();
    pane.reset();
    reopenStudy();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(count(-1), falseBefore + 1);
    for (const int beatId : {first, second}) {
        TBeat beat;
        ASSERT_TRUE(study->getBeatList()->getBeat(beatId, beat));
        EXPECT_EQ(beat.isValid(), beatId == first) << beatId;
    }
}

}  // namespace frame_classification_view_test
