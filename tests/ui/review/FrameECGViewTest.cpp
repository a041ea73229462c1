// The ECG pane over the fixture study: leads, scales and jumps from the tool
// bar, the positions the review window asks for, stage steps and the side
// panel, the popup's beat corrections saved at once, the pacemaker switch and
// the electrical axis, and the settings or recordings that are not as expected.

#include "ui/review/FrameECGView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "classification/classes/RawFileBeatClassification.h"
#include "displays/ColorTable.h"
#include "displays/LinearEcgDisplay.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/files/FileTestSupport.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/common/Gauge.h"
#include "ui/common/SaveFailure.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_ecg_view_test {

namespace {

// Each test prepares the study or the configuration first and only then builds a shown pane,
// because much of what is checked is settled while the pane is built. It then works the pane's
// widgets or emits their signals, and reads the result from the pane, the study's memory or the
// study's files. The study and database come from the fixture and are shared by the pane and the
// test, so a pane has to be gone before its study is closed or its signal swapped back.
class FrameECGViewTest : public ReviewPaneFixture {
protected:
    std::unique_ptr<TFrameECGView> makePane(TFormEventEditor* editor = nullptr)
    {
        // The pane is shown because Qt reports isVisible() as false for every child of a window
        // that is not, which would make the visibility checks meaningless.
        auto pane = std::make_unique<TFrameECGView>(nullptr, study, editor);
        pane->setEdits(studyEdits());
        pane->resize(1400, 700);
        pane->show();
        return pane;
    }

    static void choose(QComboBox& combo, double value)
    {
        // The entry is looked up by its number, so the separator in its text does not matter. A
        // failed ASSERT leaves only this helper; the calling test goes on with the old choice.
        const int index = combo.findData(value);
        ASSERT_GE(index, 0) << value;
        combo.setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the helper
        // emits it to reach the pane's handler.
        emit combo.activated(index);
    }

    TBeat beat(int id) const
    {
        // A fatal assertion cannot be used in a function that returns a value, so an id the list
        // does not hold fails the test here and still returns a default beat.
        TBeat out;
        EXPECT_TRUE(study->getBeatList()->getBeat(id, out)) << id;
        return out;
    }

    // The first beat that is valid and of a class above 0 (or of class 0 with classified false).
    int findBeat(bool valid, bool classified, int from = 0) const
    {
        for (int id = from; id < study->getBeatList()->getCount(); ++id) {
            // For an invalid beat the class is not looked at: findBeat(false, true) and
            // findBeat(false, false) find the same one. The result is -1 when nothing matches.
            const TBeat b = beat(id);
            if (b.isValid() == valid && (!valid || (b.getClassId() > 0) == classified)) return id;
        }
        return -1;
    }

    // A treadmill or ergometer copy: rest 20 s, two exercise stages of 15 s, recovery 15 s.
    void makeExerciseProtocol(int type)
    {
        TErgoProtocol* protocol = study->getProtocol();
        protocol->setType(type);
        // The copied protocol's own stages go first, so the indices used below start from an empty
        // list.
        while (protocol->getStageCount() > 0)
            protocol->deleteStage(0);
        // Pairs of phase and seconds, where phase 0 is rest, 1 exercise and 2 recovery. The stages
        // start at 0, 20, 35 and 50 s and end at 65 s, inside the 70 s of the recording; the times
        // the tests pick, such as 5 s for rest and 25 s for exercise, depend on this.
        const std::pair<int, double> stages[] = {{0, 20}, {1, 15}, {1, 15}, {2, 15}};
        int index = 0;
        for (const auto& [phase, duration] : stages) {
            TErgoProtocolStage& stage = protocol->insertStage(index++);
            stage.setPhase(phase);
            stage.setDuration(duration);
            // Every stage gets all three parameters whatever the protocol type, so a dash in the
            // side panel comes from the type and not from a missing value.
            stage.setParameter("speed", 5.5, "km/h");
            stage.setParameter("incline", 10, "%");
            stage.setParameter("workload", 75, "watts");
        }
    }

    static std::string contents(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, so a caller that compares two
        // readings should first make sure that one of them is not empty.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // A submenu is greyed in its parent menu through its menuAction, so this is the state the user
    // sees.
    static bool menuEnabled(QMenu* menu) { return menu->menuAction()->isEnabled(); }

    // An expected box is registered before the step that raises it.
    ScriptedNotifier notifier;
};

}  // namespace

TEST_F(FrameECGViewTest, AllLeadsShowTwelveWithoutCM5AndEachBoxFollowsItsChannel)
{
    // Written before the pane is made, which is when the lead boxes are set up.
    database->writeConfig("show/CM5", "0");
    auto pane = makePane();
    EXPECT_EQ(pane->cbChannels->currentText(), "Todos");
    EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 12);
    // Box 12 is CM5, after the twelve standard leads 0 to 11. isHidden() tells that the box itself
    // was hidden, whatever the state of the panels around it.
    EXPECT_TRUE(pane->leadChecks[12]->isHidden());
    EXPECT_FALSE(pane->leadChecks[12]->isChecked());
    EXPECT_TRUE(pane->leadChecks[0]->isChecked());

    pane->cbChannels->setCurrentIndex(3);
    emit pane->cbChannels->activated(3);
    EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 3);
    // leadChannels turns a lead's index into the channel of the recording that holds it. Entry 3
    // of the list shows leads 9 to 11, which are V4, V5 and V6.
    EXPECT_TRUE(pane->ecgDisplay->getVisibleChannel(pane->leadChannels[9]));
    EXPECT_TRUE(pane->leadChecks[11]->isChecked());
    EXPECT_FALSE(pane->leadChecks[0]->isChecked());
    // A single box adds its lead to the chosen set and does not replace the set.
    pane->leadChecks[0]->click();
    EXPECT_TRUE(pane->ecgDisplay->getVisibleChannel(pane->leadChannels[0]));
}

TEST_F(FrameECGViewTest, TheScalesSetTheStripUnitsAndTheAmplitudeIsTheChosenOne)
{
    auto pane = makePane();
    EXPECT_EQ(pane->cbScale->currentText(), "10");
    EXPECT_EQ(pane->cbTimeScale->currentText(), "25");
    EXPECT_DOUBLE_EQ(pane->amplitude(), 10);
    choose(*pane->cbScale, 20);
    choose(*pane->cbTimeScale, 12.5);
    // Both units are the starting scale over the chosen one: 10 / 20 = 0.5 for the height and 25 /
    // 12.5 = 2 for the width. amplitude() gives the chosen scale itself.
    EXPECT_DOUBLE_EQ(pane->ecgDisplay->heightUnit(), 0.5);
    EXPECT_DOUBLE_EQ(pane->ecgDisplay->widthUnit(), 2);
    EXPECT_DOUBLE_EQ(pane->amplitude(), 20);
}

TEST_F(FrameECGViewTest, TheSpeedListShowsTheUsersSeparator)
{
    // The default locale belongs to the whole process. It is Spanish only while the pane fills its
    // list, and is put back before anything else can read it.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto pane = makePane();
    QLocale::setDefault(QLocale::c());
    EXPECT_GE(pane->cbTimeScale->findText("12,5"), 0);
}

TEST_F(FrameECGViewTest, AJumpStartsTheStripAtTheTypedTimeAndARefusedOneLeavesItWhereItWas)
{
    auto pane = makePane();
    // Typing and hasFocus() depend on keyboard focus, which a widget has only in the active
    // window.
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    // Selecting and clearing first makes each entry start from an empty field, so digits of the
    // previous time cannot remain in the next one.
    const auto type = [&](const char* text) {
        pane->edJumpToTime->setFocus();
        pane->edJumpToTime->selectAll();
        pane->edJumpToTime->clear();
        QTest::keyClicks(pane->edJumpToTime, text);
    };
    // The fixture lasts 70 s: the strip's scroll bar keeps its start within the recording.
    type("000020");
    // The Return key and the button are two ways to the same jump; the first time goes through the
    // key, the others through the button.
    QTest::keyClick(pane->edJumpToTime, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 20);
    // Five digits fill hours, minutes and the tens of the seconds: 00:00:4_ is read as 40 s, not
    // as 4 s.
    type("00004");
    pane->btJumpToTime->click();
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 40) << "positions left empty read as zeros";

    notifier.expect(ExpectedBox("La hora ingresada no es válida"));
    // Hour 25 does not exist, so the entry is refused with the box, the strip stays at 40 s and
    // the focus is back in the field for another try.
    type("250000");
    pane->btJumpToTime->click();
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 40);
    EXPECT_TRUE(pane->edJumpToTime->hasFocus());
}

TEST_F(FrameECGViewTest, TheWindowsPositionsKeepOrCapTheShownSpan)
{
    auto pane = makePane();
    // The second argument is the span in seconds. 90 is capped to 60, and a span of 0 keeps the
    // one shown, as the next call checks.
    pane->showTime(5, 90);
    EXPECT_DOUBLE_EQ(pane->ecgDisplay->viewTime(), 60);
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 5);
    pane->showTime(7, 0);
    EXPECT_DOUBLE_EQ(pane->ecgDisplay->viewTime(), 60);
    pane->showTime(0, 10);
    // The start is the centre less half the span: 30 - 10 / 2 = 25 with the span kept, and 30 - 4
    // / 2 = 28 with the new one. The 4 s set last also hold for the stretches and the beat below.
    pane->centerTime(30, 0);
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 25);
    pane->centerTime(30, 4);
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 28);

    // An episode is read from its onset: a quarter of the 4-s strip before it, less when it would not fit after.
    const struct {
        // The lead-in is at most 1 s, a quarter of 4 s. From 50 to 53.5 leaves 0.5 s free, so the
        // strip starts at 49.5; from 50 to 54 or to 90 leaves none, so it starts at 50. From 0.5
        // to 1 would start at -0.5 and is held at 0.
        double from, to, start;
    } stretches[] = {{50, 51, 49}, {50, 53, 49}, {50, 53.5, 49.5}, {50, 54, 50}, {50, 90, 50}, {0.5, 1, 0}};
    for (const auto& stretch : stretches) {
        pane->showStretch(stretch.from, stretch.to);
        EXPECT_DOUBLE_EQ(pane->stripStartTime(), stretch.start) << stretch.from << "-" << stretch.to;
        EXPECT_DOUBLE_EQ(pane->ecgDisplay->viewTime(), 4);
    }

    QSignalSpy picks(pane.get(), &TFrameStudyView::selectBeat);
    pane->showBeat(20);
    EXPECT_EQ(pane->selectedBeatId(), 20);
    EXPECT_EQ(picks.count(), 1);
    // The picked beat is put in the middle of the 4-s strip, hence 2 s before its time.
    EXPECT_NEAR(pane->stripStartTime(), beat(20).getLeadValue(0, 0) - 2, 1e-9);
    pane->showBeat(100000);
    EXPECT_EQ(pane->selectedBeatId(), 20) << "a beat the list does not hold changes nothing";
}

TEST_F(FrameECGViewTest, AScrollWritesTheStripStartForTheReportInTheCLocale)
{
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    auto pane = makePane();
    // The start is set while the default locale is still Spanish, so a number formatted by locale
    // would reach the report option as "12,50". The option holds two decimals with a point.
    pane->ecgDisplay->setStartTime(12.5);
    emit pane->ecgDisplay->scrollChange(pane->ecgDisplay);
    QLocale::setDefault(QLocale::c());
    EXPECT_STREQ(study->getReportData()->getOption("ecgStripStartTime"), "12.50");
}

TEST_F(FrameECGViewTest, TheRestingLayoutHidesTheStageControlsAndOffersTheAxisAlone)
{
    // The checks below hold only for the resting type, so a changed fixture stops the test here.
    ASSERT_EQ(study->getProtocol()->getType(), 2) << "the fixture is a resting ECG";
    auto pane = makePane();
    EXPECT_FALSE(pane->panelStageInfo->isVisible());
    for (QWidget* control : std::initializer_list<QWidget*>{pane->Button1, pane->btPreviousStage, pane->btNextStage})
        EXPECT_FALSE(control->isVisible());
    // The button toggles the panel, which starts hidden: three clicks show it, hide it and show it
    // again, so both directions are tried and it ends visible.
    pane->sbStageInfo->click();
    pane->sbStageInfo->click();
    pane->sbStageInfo->click();
    ASSERT_TRUE(pane->panelStageInfo->isVisible());
    EXPECT_TRUE(pane->edHeartAxis->isVisible());
    EXPECT_FALSE(pane->lbSpeed->isVisible());
    EXPECT_FALSE(pane->lbBPM->isVisible());
}

TEST_F(FrameECGViewTest, TheAxisIsShownAgainAfterAReopenAndOnlyASignedNumberIsSaved)
{
    // Stored before the pane is built, since the first check is that a new pane shows what the
    // signal already holds.
    study->getSignal()->setHeartAxis("45");
    {
        auto pane = makePane();
        EXPECT_EQ(pane->edHeartAxis->text(), "45") << "the stored axis is shown";
        EXPECT_FALSE(pane->btSaveElec->isEnabled());
        struct Typed {
            const char* text;
            bool savable;
        };
        for (const Typed& typed : {Typed{"abc", false}, Typed{"-1200", false}, Typed{"  ", false}, Typed{"+90", true},
                                   Typed{"  -120", true}}) {
            // With everything selected, the typed text replaces the previous entry, so each case
            // is judged alone.
            pane->edHeartAxis->selectAll();
            QTest::keyClicks(pane->edHeartAxis, typed.text);
            EXPECT_EQ(pane->btSaveElec->isEnabled(), typed.savable) << typed.text;
        }
        pane->btSaveElec->click();
        EXPECT_FALSE(pane->btSaveElec->isEnabled());
        // The leading blanks typed in the last case are not stored.
        EXPECT_STREQ(study->getSignal()->getHeartAxis(), "-120");
    }
    const int id = study->getId();
    // The inner block has already destroyed the pane, which uses the study that is closed here.
    // The pointer has to be renewed from openStudy before anything uses it again.
    ASSERT_TRUE(database->closeStudy(study));
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    auto pane = makePane();
    EXPECT_EQ(pane->edHeartAxis->text(), "-120");
}

TEST_F(FrameECGViewTest, ThePopupOffersWhatTheBeatUnderTheCursorAllows)
{
    const int falseBeat = findBeat(true, true);
    ASSERT_GE(falseBeat, 0);
    // Despite its name the beat was found valid; deleting it makes it the false one. Its search
    // starts at 0, so the next one skips it and finds another beat.
    study->deleteBeat(falseBeat);
    // A recovered beat is unclassified.
    const int unclassified = findBeat(true, true);
    study->deleteBeat(unclassified);
    study->undeleteBeat(unclassified);
    struct Case {
        const char* name;
        int id;
        bool group, beat, remove, recover;
    };
    // The search passes over the deleted beat and the recovered one, now of class 0, so this beat
    // comes after both. The beat after it, used as the orphan, is therefore none of the three.
    const int classified = findBeat(true, true);
    ASSERT_NE(classified, unclassified);
    // A beat whose stored class code names no class, as a class file cut short leaves it: no group to relabel.
    TBeat orphan;
    ASSERT_TRUE(study->getBeatList()->getBeat(classified + 1, orphan));
    ASSERT_TRUE(orphan.isValid());
    orphan.setClassId(9999);
    study->getBeatList()->updateBeat(orphan);
    auto pane = makePane();
    // The four flags are, in order: relabel the whole class, relabel the beat, delete, recover.
    // Relabelling a class needs a class that exists, the next two need a valid beat, and
    // recovering needs a false one.
    for (const Case& c : {Case{"false beat", falseBeat, false, false, false, true},
                          Case{"class 0", unclassified, false, true, true, false},
                          Case{"classified", classified, true, true, true, false},
                          Case{"class gone", orphan.getId(), false, true, true, false},
                          Case{"no beat", 100000, false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        // The menu handler goes by the display's selected beat, so setting the id stands for
        // clicking on the beat; the point only places the menu.
        pane->ecgDisplay->setSelectedBeatId(c.id);
        emit pane->ecgDisplay->customContextMenuRequested(QPoint(10, 10));
        EXPECT_EQ(menuEnabled(pane->miReclassifyClass), c.group);
        EXPECT_EQ(menuEnabled(pane->miReclassifyBeat), c.beat);
        EXPECT_EQ(pane->ActionDeleteBeat->isEnabled(), c.remove);
        EXPECT_EQ(pane->ActionUndeleteBeat->isEnabled(), c.recover);
        // Closed before the next case, so each one opens its own menu.
        pane->PopupMenu1->hide();
    }
    ASSERT_GT(pane->miReclassifyBeat->actions().size(), 5);
    EXPECT_EQ(pane->miReclassifyBeat->actions()[0]->text().toStdString(), TBeatClassification::getBasicTypeLabel(0));
}

// The beat and class files change on disk when the handler returns, before
// any close: a crash afterwards loses nothing.
TEST_F(FrameECGViewTest, EveryCorrectionIsOnDiskWhenTheHandlerReturns)
{
    const int id = findBeat(true, true);
    auto pane = makePane();
    pane->ecgDisplay->setSelectedBeatId(id);
    // Both files are read before the edit, and the comparison after it shows a change without
    // knowing their format. The check that the class file is not empty rules out comparing against
    // a file that could not be read.
    const std::string classBefore = contents(studyFile(".class"));
    const std::string beatsBefore = contents(studyFile(".beats"));
    ASSERT_FALSE(classBefore.empty());
    pane->ActionDeleteBeat->trigger();
    EXPECT_FALSE(beat(id).isValid());
    EXPECT_NE(contents(studyFile(".class")), classBefore) << "the class file holds the edit at once";
    EXPECT_NE(contents(studyFile(".beats")), beatsBefore);

    // Read again after the deletion, so that the next comparison shows the recovery's own write
    // and not the one already seen.
    const std::string classDeleted = contents(studyFile(".class"));
    pane->ActionUndeleteBeat->trigger();
    EXPECT_TRUE(beat(id).isValid());
    EXPECT_EQ(beat(id).getClassId(), 0) << "a recovered beat is unclassified";
    EXPECT_NE(contents(studyFile(".class")), classDeleted);
    EXPECT_TRUE(study->needsAnalysis());
}

// A deletion that cannot be saved is shown once with its reason and taken back whole, in memory and on disk;
// the next one is saved alone.
TEST_F(FrameECGViewTest, AFailedSaveIsShownOnceWithItsReasonAndTheEditIsTakenBackWhole)
{
    const int first = findBeat(true, true);
    const int classId = beat(first).getClassId();
    auto pane = makePane();
    pane->ecgDisplay->setSelectedBeatId(first);
    expectFailedSave("TFrameECGView", [&] { pane->ActionDeleteBeat->trigger(); });
    EXPECT_TRUE(beat(first).isValid()) << "taken back";
    EXPECT_EQ(beat(first).getClassId(), classId);

    // The first beat is valid and classified again after the failed save, so a search from 0 would
    // return it; starting one past it gives a different beat.
    const int second = findBeat(true, true, first + 1);
    pane->ecgDisplay->setSelectedBeatId(second);
    pane->ActionDeleteBeat->trigger();
    // The pane reads the study's signal until it goes, as in the review window, which closes it first.
    pane.reset();
    // The reopened study comes from the files, so the checks after it tell what was saved: the
    // second deletion, with no trace of the first.
    reopenStudy();
    ASSERT_NE(study, nullptr);
    EXPECT_TRUE(beat(first).isValid());
    EXPECT_EQ(beat(first).getClassId(), classId);
    EXPECT_FALSE(beat(second).isValid());
}

TEST_F(FrameECGViewTest, ARefusedLabelIsShownAndChangesNothing)
{
    const int id = findBeat(true, true);
    const int classId = beat(id).getClassId();
    auto pane = makePane();
    pane->ecgDisplay->setSelectedBeatId(id);
    emit pane->ecgDisplay->customContextMenuRequested(QPoint(10, 10));
    pane->PopupMenu1->hide();
    std::string refusal;
    try {
        // The expected text is taken from the exception that the classification throws for the
        // label, so the test follows its wording. A label that was accepted would leave the text
        // empty and stop the test.
        study->getBeatClassification()->checkLabel("Inexistente/X");
    } catch (const std::exception& e) {
        refusal = e.what();
    }
    ASSERT_FALSE(refusal.empty());
    notifier.expect(ExpectedBox(refusal));
    // The menu does not offer this label. The entry is added by hand and its triggered signal
    // emitted, which takes the refused text through the same handler as a real choice.
    auto* item = pane->miReclassifyBeat->addAction("Inexistente/X");
    emit pane->miReclassifyBeat->triggered(item);
    EXPECT_EQ(beat(id).getClassId(), classId);
}

TEST_F(FrameECGViewTest, ThePacemakerSwitchIsSavedAndAnnouncedOnlyWithTheEntry)
{
    auto& factors = study->getRiskFactors();
    // The pacemaker state is entry 14, so the list needs at least 15 entries for the switch to
    // have something to write to.
    factors.resize(15);
    factors[14].state = RiskFactorData::NO;
    {
        auto pane = makePane();
        EXPECT_FALSE(pane->checkPacemaker->isChecked());
        QSignalSpy changed(pane.get(), &TFrameStudyView::pacemakerChanged);
        pane->checkPacemaker->click();
        EXPECT_EQ(study->getRiskFactors()[14].state, RiskFactorData::YES);
        EXPECT_EQ(changed.count(), 1);
    }
    const int id = study->getId();
    database->closeStudy(study);
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    ASSERT_GT(study->getRiskFactors().size(), 14u);
    EXPECT_EQ(study->getRiskFactors()[14].state, RiskFactorData::YES);
    EXPECT_TRUE(makePane()->checkPacemaker->isChecked());

    // With three entries, index 14 lies outside the list. The switch must then neither announce a
    // change nor lengthen the list to make room.
    study->getRiskFactors().resize(3);
    auto pane = makePane();
    QSignalSpy changed(pane.get(), &TFrameStudyView::pacemakerChanged);
    pane->checkPacemaker->click();
    EXPECT_EQ(changed.count(), 0) << "a shorter list has no pacemaker entry";
    EXPECT_EQ(study->getRiskFactors().size(), 3u);
}

TEST_F(FrameECGViewTest, StagesAreSteppedFromTheSelectedBeatOnlyWithinTheProtocol)
{
    makeExerciseProtocol(0);
    auto pane = makePane();
    TErgoProtocol* protocol = study->getProtocol();
    const auto beatInStage = [&](int stage) {
        TBeat b;
        // One second past the start lies well inside the stage: for stage 2 the search begins at
        // 35 + 1 = 36 s.
        EXPECT_TRUE(study->getBeatList()->findNextBeat(protocol->getStageStartTime(stage) + 1, b));
        return b.getId();
    };
    pane->showBeat(beatInStage(0));
    // showBeat has moved the strip, so it is set to a known start that a step would change. The
    // stage steps go by the selected beat: the strip at 3 s is in the first stage even when the
    // beat is in the last.
    pane->showTime(3, 0);
    pane->btPreviousStage->click();
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 3) << "no stage before the first";
    pane->showBeat(beatInStage(3));
    pane->showTime(3, 0);
    pane->btNextStage->click();
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 3) << "no stage after the last";

    pane->showBeat(beatInStage(2));
    // Made after showBeat, so the one pick counted is the step's own: from stage 2 back to the
    // first beat at or after 20 s, the start of stage 1.
    QSignalSpy picks(pane.get(), &TFrameStudyView::selectBeat);
    pane->btPreviousStage->click();
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), protocol->getStageStartTime(1));
    TBeat first;
    ASSERT_TRUE(study->getBeatList()->findNextBeat(protocol->getStageStartTime(1), first));
    EXPECT_EQ(pane->selectedBeatId(), first.getId());
    EXPECT_EQ(picks.count(), 1);
}

TEST_F(FrameECGViewTest, TheSidePanelShowsTheStageValuesAndTheRateAgainstThePredictedOnes)
{
    database->writeConfig("workingUnits/ergometerWorkload", "watts");
    // The label drops the fraction and shows 180, where rounding would give 181. The submaximal
    // rate of 0 stands for no prediction and leaves its gauge at 0 of 0.
    study->getResultSet()->predictedMaxBpm().setValue(180.7);
    study->getResultSet()->predictedSubmaxBpm().setValue(0);
    struct Case {
        int type;
        const char* speed;
        const char* workload;
    };
    for (const bool spanish : {false, true}) {
        for (const Case& c : {Case{0, "5.5 km/h", "---"}, Case{1, "---", "75.0 watts"}}) {
            SCOPED_TRACE(std::to_string(c.type) + (spanish ? " es" : " C"));
            makeExerciseProtocol(c.type);
            // The locale stays Spanish through the whole case, because the labels are written when
            // a beat is picked and not only when the pane is built.
            if (spanish) QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
            auto pane = makePane();
            EXPECT_EQ(pane->lbSpeed->text(), "---");
            TBeat b;
            // 25 s is in the first exercise stage, from 20 to 35 s. The later search from 5 s
            // gives a beat at rest, for which the maximum gauge goes back to 0 although the beat
            // has a rate.
            ASSERT_TRUE(study->getBeatList()->findNextBeat(25, b));
            pane->showBeat(b.getId());
            QString speed = c.speed, workload = c.workload;
            if (spanish) speed.replace('.', ','), workload.replace('.', ',');
            EXPECT_EQ(pane->lbSpeed->text(), speed);
            EXPECT_EQ(pane->lbWorkload->text(), workload);
            EXPECT_EQ(pane->lbMaxBPM->text(), "180");
            const int bpm = static_cast<int>(b.getBeatValue(2));
            EXPECT_EQ(pane->lbBPM->text(), QString::number(bpm));
            EXPECT_EQ(pane->gaugeMaxBPM->progress(), bpm) << "exercise";
            EXPECT_EQ(pane->gaugeSubMaxBPM->maxValue(), 0);
            EXPECT_EQ(pane->gaugeSubMaxBPM->value(), 0);
            ASSERT_TRUE(study->getBeatList()->findNextBeat(5, b));
            pane->showBeat(b.getId());
            EXPECT_EQ(pane->gaugeMaxBPM->progress(), 0) << "rest";
            QLocale::setDefault(QLocale::c());
        }
    }
}

// A working unit the stage parameters do not know falls back to the one the
// protocol stores, traced, and the side panel shows it.
TEST_F(FrameECGViewTest, AnUnknownWorkingUnitFallsBackToTheStoredOneTraced)
{
    database->writeConfig("workingUnits/treadmillSpeed", "nudos");
    makeExerciseProtocol(0);
    // Has to exist before the pane, which traces the unknown unit while it is being built.
    TraceLines traced;
    auto pane = makePane();
    EXPECT_EQ(pane->speedUnits, "km/h");
    EXPECT_TRUE(traced.has("TFrameECGView: unidad 'nudos' de workingUnits/treadmillSpeed desconocida, se usa km/h"));
    TBeat b;
    ASSERT_TRUE(study->getBeatList()->findNextBeat(25, b));
    pane->showBeat(b.getId());
    EXPECT_EQ(pane->lbSpeed->text(), "5.5 km/h");
}

// A treadmill protocol copy without stages and no predicted heart rates:
// the stage steps do nothing and the side panel keeps its dashes and empty gauges.
TEST_F(FrameECGViewTest, AProtocolWithoutStagesLeavesTheStageStepsAndTheSidePanelIdle)
{
    makeExerciseProtocol(0);
    while (study->getProtocol()->getStageCount() > 0)
        study->getProtocol()->deleteStage(0);
    study->getResultSet()->predictedMaxBpm().setValue(0);
    study->getResultSet()->predictedSubmaxBpm().setValue(0);
    auto pane = makePane();
    // A beat is selected so that only the missing stages can keep the steps from moving. The spy
    // is made afterwards and does not count this pick.
    pane->showBeat(20);
    pane->showTime(3, 0);
    QSignalSpy picks(pane.get(), &TFrameStudyView::selectBeat);
    for (QPushButton* step : {pane->btPreviousStage, pane->btNextStage})
        step->click();
    EXPECT_DOUBLE_EQ(pane->stripStartTime(), 3);
    EXPECT_EQ(picks.count(), 0);
    for (const QLabel* value : {pane->lbSpeed, pane->lbIncline, pane->lbWorkload, pane->lbBPM})
        EXPECT_EQ(value->text(), "---") << value->objectName().toStdString();
    for (const Gauge* gauge : {pane->gaugeMaxBPM, pane->gaugeSubMaxBPM}) {
        EXPECT_EQ(gauge->maxValue(), 0);
        EXPECT_EQ(gauge->value(), 0);
    }
}

// A recording of eight channels: the leads it lacks are disabled and
// unticked, the lead sets show what it has, and a set it has none of shows none.
TEST_F(FrameECGViewTest, ARecordingOfFewerChannelsShowsTheLeadsItHas)
{
    const char* names[] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2"};
    TBufferedSignal<short> recording(1000, 70000, 8, 1000);
    recording.setBits(12);
    recording.setRange(-5, 5);
    for (int channel = 0; channel < 8; ++channel)
        recording.getChannel(channel)->setName(names[channel]);
    std::vector<short> flat(70000, 0);
    // All eight channels point to the same flat samples, as only the names matter here.
    std::vector<const short*> samples(8, flat.data());
    recording.appendChannelData(samples.data(), static_cast<int>(flat.size()));
    TSignal* stored = study->getSignal();
    // The recording is a local object, so the study's own signal is kept aside and put back at the
    // end. The block around the pane ends first, so no pane is left reading the swapped signal.
    study->setSignal(&recording);
    {
        auto pane = makePane();
        EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 8);
        for (int lead = 8; lead < TFrameECGView::leadCount; ++lead) {
            // A lead with no channel is marked -1, so the value must be checked before it is used
            // as a channel number.
            EXPECT_EQ(pane->leadChannels[lead], -1) << lead;
            EXPECT_FALSE(pane->leadChecks[lead]->isEnabled()) << lead;
            EXPECT_FALSE(pane->leadChecks[lead]->isChecked()) << lead;
        }
        const int v4ToV6 = pane->cbChannels->findText("V4, V5, V6");
        ASSERT_GE(v4ToV6, 0);
        pane->cbChannels->setCurrentIndex(v4ToV6);
        emit pane->cbChannels->activated(v4ToV6);
        EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 0);
        // Painting must also work with no visible channel, where there is no lead to share the
        // height.
        EXPECT_FALSE(pane->ecgDisplay->grab().isNull());
    }
    study->setSignal(stored);
}

TEST_F(FrameECGViewTest, ANewEventCoversTheShownStretchAndIsSavedAtOnce)
{
    makeExerciseProtocol(0);
    TFormEventEditor editor(nullptr);
    auto pane = makePane(&editor);
    pane->showTime(12, 0);
    const int events = study->getEventList()->getCount();
    QSignalSpy added(pane.get(), &TFrameStudyView::addEvent);
    // Set up before the click, because the click does not return until the modal dialog closes;
    // the runner fills it in and accepts it meanwhile.
    ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) {
        EXPECT_FALSE(dialog.rgAction->isVisible());
        dialog.comboHistorial->setEditText("Dolor precordial");
        dialog.accept();
    });
    pane->Button1->click();
    ASSERT_TRUE(runner.answered());
    ASSERT_EQ(study->getEventList()->getCount(), events + 1);
    // Indices start at 0, so the old count is the index of the event just added.
    TErgoEvent* event = study->getEventList()->getEvent(events);
    EXPECT_NEAR(event->getPosition(), 12, 1e-3);
    EXPECT_NEAR(event->getDuration(), pane->ecgDisplay->span(), 1e-3);
    EXPECT_EQ(added.count(), 1);
    // The file is read while the study is still open, so the text can only be there if the event
    // was saved at once.
    EXPECT_NE(contents(studyFile(".events")).find("Dolor precordial"), std::string::npos);
}

TEST_F(FrameECGViewTest, ALeadTheRecordingLacksIsDisabledAndSkippedByTheLeadSets)
{
    // Leads are matched by channel name, so renaming channel 4 takes lead 4 out of the recording.
    // Eleven of the twelve leads remain, and channel 4 is still there but not shown.
    study->getSignal()->getChannel(4)->setName("X");
    auto pane = makePane();
    EXPECT_EQ(pane->leadChannels[4], -1);
    EXPECT_FALSE(pane->leadChecks[4]->isEnabled());
    EXPECT_FALSE(pane->leadChecks[4]->isChecked());
    EXPECT_FALSE(pane->ecgDisplay->getVisibleChannel(4));
    EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 11);
}

TEST_F(FrameECGViewTest, ColourSettingsThatAreNotNumbersAreSkippedAndTraced)
{
    database->writeConfig((std::string("colorCode/") + TBeatClassification::getBasicTypeLabel(0)).c_str(), "rojo");
    TraceLines traced;
    auto pane = makePane();
    EXPECT_TRUE(
        traced.has(std::string("Color inválido omitido: ") + TBeatClassification::getBasicTypeLabel(0) + "=rojo"));
}

TEST_F(FrameECGViewTest, ATwelveBitSignalGetsTheClippingFinderAndAnElevenBitOneNone)
{
    for (const int bits : {12, 11}) {
        // Set before the pane is built, which is when it is decided whether the display gets a
        // clipping finder. Each width has its own pane for that reason.
        study->getSignal()->setBits(bits);
        auto pane = makePane();
        EXPECT_EQ(pane->ecgDisplay->clippingFinder() != nullptr, bits == 12) << bits;
    }
}

// Recordings of other widths and with more channels than leads: the leads are
// found by name wherever they are, the channels that are no lead stay hidden,
// and samples beyond the clipping threshold are drawn in the clipped colour
// exactly when the recording is wide enough to clip there.
TEST_F(FrameECGViewTest, OtherSampleWidthsAndExtraChannelsShowTheLeadsAndTheirClippedRuns)
{
    const char* names[] = {"X1", "X2", "I",  "II", "III", "aVR", "aVL", "aVF",
                           "V1", "V2", "V3", "V4", "V5",  "V6",  "CM5"};
    struct Case {
        int bits;
        int channels;
        bool clipped;
    };
    for (const Case& c : {Case{8, 13, false}, Case{16, 13, true}, Case{12, 15, true}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
        // Without the two extra channels, lead I comes first.
        const int extra = c.channels - 13;
        TBufferedSignal<short> recording(1000, 70000, c.channels, 1000);
        recording.setBits(c.bits);
        recording.setRange(-5, 5);
        for (int channel = 0; channel < c.channels; ++channel)
            recording.getChannel(channel)->setName(names[2 - extra + channel]);
        // 70 s, lead I beyond the threshold from 5.0 to 5.2 s.
        std::vector<short> flat(70000, 0);
        std::vector<short> leadI = flat;
        std::fill(leadI.begin() + 5000, leadI.begin() + 5200, short{3000});
        std::vector<const short*> samples(c.channels, flat.data());
        // Only lead I's channel gets the run; the others share the flat samples.
        samples[extra] = leadI.data();
        recording.appendChannelData(samples.data(), static_cast<int>(flat.size()));
        TSignal* stored = study->getSignal();
        study->setSignal(&recording);
        {
            auto pane = makePane();
            EXPECT_EQ(pane->leadChannels[0], extra);
            // CM5 is the last channel in every case, number 12 of 13 or 14 of 15. It is found but
            // not shown, which leaves twelve visible.
            EXPECT_EQ(pane->leadChannels[12], c.channels - 1);
            EXPECT_EQ(pane->ecgDisplay->getVisibleChannelCount(), 12);
            for (int channel = 0; channel < extra; ++channel)
                EXPECT_FALSE(pane->ecgDisplay->getVisibleChannel(channel)) << channel;
            EXPECT_EQ(pane->ecgDisplay->clippingFinder() != nullptr, c.clipped);
            // A colour nothing else on the strip has.
            constexpr TColor marked = 0x5A1E8C;
            pane->ecgDisplay->setColorCode("ClippedSignal", marked);
            // Counts the pixels of exactly the marked colour in the strip as painted from the
            // given start. From 4 s the picture takes in the run at 5.0 to 5.2 s; from 20 s it
            // lies wholly after it.
            const auto markedPixels = [&](double start) {
                pane->ecgDisplay->setStartTime(start);
                const QImage picture = pane->ecgDisplay->grab().toImage();
                int count = 0;
                for (int y = 0; y < picture.height(); ++y)
                    for (int x = 0; x < picture.width(); ++x)
                        count += picture.pixel(x, y) == displays::toQColor(marked).rgb() ? 1 : 0;
                return count;
            };
            EXPECT_EQ(markedPixels(4) > 0, c.clipped);
            EXPECT_EQ(markedPixels(20), 0) << "nothing clips away from the run";
        }
        study->setSignal(stored);
    }
}

}  // namespace frame_ecg_view_test
