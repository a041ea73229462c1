// The events pane over the fixture study in the real database: its list, the
// editor's new and changed events, deletion, the report flags one by one and
// all at once, each change on disk when its handler returns, and a save that
// fails.

#include "ui/review/FrameEventView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/Translator.h"
#include "study/ErgoEvent.h"
#include "study/XmlFileErgoEventList.h"
#include "support/DesktopLocale.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/FormEventEditor.h"
#include "ui/review/FormStudy.h"
#include "ui/review/RecordingPanes.h"
#include "ui/review/ReviewPaneFixture.h"

namespace frame_event_view_test {

namespace {

// A plain copy of the four values of an event that the tests compare, so a list in memory, a list
// read from disk and a hand-written expectation can be set against each other with one EXPECT_EQ.
struct Event {
    std::string description;
    double position;
    double duration;
    bool inReport;
    // Compares member by member with exact doubles, so a position must come back from the file
    // unchanged to match. An event whose duration is NaN would not equal even its own copy.
    bool operator==(const Event&) const = default;
};

// GoogleTest finds this through the namespace of Event when an expectation fails, and prints
// readable values in place of raw bytes. It has to stay in the same namespace as the struct.
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << "{" << e.description << ", " << e.position << ", " << e.duration << ", " << e.inReport << "}";
}

// Copies the events in the order of the list's own indexes, which is not the order of the pane's
// rows: those are sorted by start.
std::vector<Event> eventsOf(const TErgoEventList& list)
{
    std::vector<Event> events;
    for (int i = 0; i < list.getCount(); ++i) {
        const TErgoEvent& e = *list.getEvent(i);
        events.push_back({e.getDescription(), e.getPosition(), e.getDuration(), e.getShowReport()});
    }
    return events;
}

// Sets a row's report box as a click does; the edit it makes runs once the click is done.
void setBox(TFrameEventView& pane, int row, Qt::CheckState state)
{
    // Column 4 holds the report box. Changing the check state in code sets off the same item
    // change as a click.
    pane.listEvents->topLevelItem(row)->setCheckState(4, state);
    // Delivers at once the calls queued for the pane. Without it the edit would still be waiting,
    // and the flags read next would be the old ones.
    QCoreApplication::sendPostedEvents(&pane, QEvent::MetaCall);
}

// Gives every test the same three saved events, with one editor and one notifier. The pane is
// built only when first asked for, so a test can change the events or the language beforehand and
// see the pane start from that.
class FrameEventViewTest : public ReviewPaneFixture {
protected:
    // Overwrites the fixture's three events with known values and saves them, so memory and disk
    // agree before a test starts. The starts 20, 50 and 65 are already in ascending order, so row
    // and list index are the same until a test adds or moves an event.
    FrameEventViewTest()
    {
        const Event known[] = {
            {"Inicio de ejercicio", 20, 30, true}, {"Fin de ejercicio", 50, 0, true}, {"Recuperación", 65, 4.5, true}};
        // EXPECT and not ASSERT, because the fatal form returns from the function, which a
        // constructor does not allow.
        EXPECT_EQ(list().getCount(), 3);
        for (int i = 0; i < list().getCount(); ++i) {
            list().getEvent(i)->setDescription(known[i].description.c_str());
            list().getEvent(i)->setPosition(known[i].position);
            list().getEvent(i)->setDuration(known[i].duration);
            list().getEvent(i)->setShowReport(true);
        }
        EXPECT_TRUE(list().save());
    }

    // Fetched from study at each call, so it also follows a test that replaces study with a
    // reopened one.
    TErgoEventList& list() { return *study->getEventList(); }
    // The cast is not checked at run time: it relies on the study keeping its events in a list
    // backed by an XML file.
    std::string eventFile() { return static_cast<TXmlFileErgoEventList&>(list()).getPath(); }

    // What a second reader finds in the study's event file now.
    std::vector<Event> onDisk()
    {
        // A separate reader opened on the path at each call, so it sees what was written and none
        // of the changes held only in the study's own list.
        TXmlFileErgoEventList reader(nullptr, eventFile().c_str(), TXmlFileErgoEventList::openMode);
        return eventsOf(reader);
    }

    // Builds the pane at the first call and returns the same one afterwards. Setting pane_ to null
    // makes the next call build a new one from the current events and language. It is shown
    // because the tests send it mouse clicks and measure its rows.
    TFrameEventView& pane()
    {
        if (!pane_) {
            pane_ = std::make_unique<TFrameEventView>(nullptr, study, &editor);
            pane_->setEdits(studyEdits());
            pane_->resize(700, 400);
            pane_->show();
        }
        return *pane_;
    }

    // Takes a row of the display, not an index of the list. With an added event starting at 30,
    // row 2 is list index 1.
    void select(int row) { pane().listEvents->setCurrentItem(pane().listEvents->topLevelItem(row)); }

    // Runs the action with the editor answered by answer.
    void runWithEditor(QAction* action, const std::function<void(TFormEventEditor&)>& answer)
    {
        // Has to exist before the action is triggered, since the action opens the editor modally
        // and the answer must be ready by then.
        ModalRunner<TFormEventEditor> runner(answer);
        action->trigger();
        // Fails when the editor never came up; otherwise the expectations inside answer would be
        // skipped without notice.
        EXPECT_TRUE(runner.answered());
    }

    // The report flags in list order, read from the events themselves. Compare with boxes(), which
    // reads what the rows show, in row order.
    std::vector<bool> flags()
    {
        std::vector<bool> shown;
        for (const Event& e : eventsOf(list()))
            shown.push_back(e.inReport);
        return shown;
    }

    // The report boxes of the rows of the list, the pane's when none is given.
    std::vector<bool> boxes(const QTreeWidget* rows = nullptr)
    {
        // The default goes through pane(), which builds the pane if there is none yet. A test of
        // the review window passes that window's own list instead.
        if (!rows) rows = pane().listEvents;
        std::vector<bool> checked;
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            checked.push_back(rows->topLevelItem(i)->checkState(4) == Qt::Checked);
        return checked;
    }

    // The review window over the study, this pane its events pane, shown; the other panes record into log.
    std::unique_ptr<TFormStudy> reviewWindow(PaneLog& log)
    {
        // The recording panes write to the caller's log, so a test declares its log before the
        // window and the window is destroyed first. The real events pane is then registered under
        // "events", using the same editor as the tests.
        PaneFactory panes = recordingPanes(log);
        panes.add("events",
                  [this](QWidget* owner, TErgoStudy* shown) { return new TFrameEventView(owner, shown, &editor); });
        auto window = std::make_unique<TFormStudy>(nullptr, study, panes);
        window->resize(1000, 800);
        window->show();
        window->showView("events");
        return window;
    }

    // Declared before pane_, which is given its address: members are destroyed in reverse order,
    // so the pane goes first.
    TFormEventEditor editor{nullptr};
    // A test states the box it expects, and the answer to give, before the action that raises it.
    ScriptedNotifier notifier;
    std::unique_ptr<TFrameEventView> pane_;
};

}  // namespace

TEST_F(FrameEventViewTest, ListsEveryEventWithItsNumberTimesAndReportBox)
{
    // List index 1 is "Fin de ejercicio", whose unchecked box is later expected in the third row.
    list().getEvent(1)->setShowReport(false);
    TErgoEvent& early = *list().addEvent();
    early.setDescription("Antes del registro");
    // A start before the recording counts as zero, and the end is reckoned from there: 0 + 12.5
    // shows as 00:00:12, where -5 + 12.5 would have given 00:00:07.
    early.setPosition(-5);
    early.setDuration(12.5);
    TErgoEvent& broken = *list().addEvent();
    broken.setDescription("Duración dañada");
    broken.setPosition(3725);
    // A duration that is not a number adds nothing, so start and end both read 01:02:05, which is
    // 3600 + 120 + 5 = 3725 seconds.
    broken.setDuration(std::numeric_limits<double>::quiet_NaN());
    TErgoEvent& backwards = *list().addEvent();
    backwards.setPosition(60);
    // A negative duration does not put the end before the start: both show 00:01:00. The event has
    // no description either, hence the empty field in its expected row.
    backwards.setDuration(-10);

    const QTreeWidget& rows = *pane().listEvents;
    // In the order of their start.
    const std::vector<std::string> expected = {
        "1|Antes del registro|00:00:00|00:00:12", "2|Inicio de ejercicio|00:00:20|00:00:50",
        "3|Fin de ejercicio|00:00:50|00:00:50",   "4||00:01:00|00:01:00",
        "5|Recuperación|00:01:05|00:01:09",       "6|Duración dañada|01:02:05|01:02:05"};
    // Fractions of a second are cut off, not rounded: "Recuperación" ends at 65 + 4.5 = 69.5 and
    // shows 00:01:09.
    EXPECT_EQ(rowTexts(rows, 4), expected);
    EXPECT_EQ(boxes(), (std::vector<bool>{true, true, false, true, true, true}));
    const QStringList headers = {"#", "Descripción", "Inicio", "Fin", "¿En informe?"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(rows.headerItem()->text(column), headers[column]);
    EXPECT_GE(rows.columnWidth(1), 200);
    // Nothing is selected yet, so there is nothing to edit or delete, while adding needs no
    // selection.
    EXPECT_FALSE(pane().ActionEdit->isEnabled());
    EXPECT_FALSE(pane().ActionDelete->isEnabled());
    EXPECT_TRUE(pane().ActionNew->isEnabled());
}

// The names the program gave the stage ends, in the recording's language, show in the reader's; the user's own
// descriptions show as stored, and an edit that leaves the shown name keeps the stored one.
TEST_F(FrameEventViewTest, StageEndNamesShowInTheInterfacesLanguageAndKeepTheirStoredText)
{
    // The first two follow the program's own pattern for a stage end, one in each language. The
    // last only begins like it, so it counts as the user's text and stays the same in both
    // languages.
    const char* const stored[] = {"Fin de etapa 1º Reposo", "End of stage 2 Exercise", "Recuperación",
                                  "Fin de etapa 2º de descanso"};
    for (int i = 0; i < 3; ++i)
        list().getEvent(i)->setDescription(stored[i]);
    TErgoEvent& typed = *list().addEvent();
    typed.setDescription(stored[3]);
    // Later than 65, so the added event is the fourth row in both cases.
    typed.setPosition(80);
    ASSERT_TRUE(list().save());
    struct Case {
        const char* language;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"en", {"1|End of stage 1 Rest", "2|End of stage 2 Exercise", "3|Recovery", "4|Fin de etapa 2º de descanso"}},
        {"es",
         {"1|Fin de etapa 1º Reposo", "2|Fin de etapa 2º Esfuerzo", "3|Recuperación", "4|Fin de etapa 2º de descanso"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        applicationTranslator().setLanguage(c.language);
        // Drops the pane so that the next pane() call builds its rows under the language just set.
        pane_ = nullptr;
        EXPECT_EQ(rowTexts(*pane().listEvents, 2), c.shown);
    }

    applicationTranslator().setLanguage("en");
    pane_ = nullptr;
    select(0);
    runWithEditor(pane().ActionEdit, [](TFormEventEditor& dialog) {
        EXPECT_EQ(dialog.comboHistorial->currentText().toStdString(), "End of stage 1 Rest");
        // OK is pressed with the translated name untouched. Writing back the shown text would
        // replace the stored Spanish name with an English one, which the check on disk below would
        // catch.
        QTest::mouseClick(dialog.findChild<QPushButton*>("btOK"), Qt::LeftButton);
    });
    // The translator serves the whole application, so the language is put back for the tests that
    // expect Spanish text.
    applicationTranslator().setLanguage("es");
    EXPECT_EQ(onDisk()[0].description, "Fin de etapa 1º Reposo");
}

// An event added later but starting earlier takes its place by its start; its row's box, the selection and the
// flag buttons act on that event.
TEST_F(FrameEventViewTest, TheListFollowsTheStartsAndEachRowActsOnItsOwnEvent)
{
    // The new event is last in the list, index 3, but its start of 30 lies between 20 and 50, so
    // it is shown in row 1.
    TErgoEvent& added = *list().addEvent();
    added.setDescription("Dolor precordial");
    added.setPosition(30);
    ASSERT_TRUE(list().save());
    EXPECT_EQ(rowTexts(*pane().listEvents, 2), (std::vector<std::string>{"1|Inicio de ejercicio", "2|Dolor precordial",
                                                                         "3|Fin de ejercicio", "4|Recuperación"}));
    setBox(pane(), 1, Qt::Unchecked);
    // Row 1 was unchecked and the flag that changed is at index 3. A handler that took the row for
    // the index would have cleared "Fin de ejercicio" instead.
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(boxes(), (std::vector<bool>{true, false, true, true}));
    select(2);
    EXPECT_EQ(pane().selectedEventIndex(), 1);
    QTest::mouseClick(pane().ToolButtonOneOut, Qt::LeftButton);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(boxes(), (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(pane().listEvents->topLevelItem(2)->isSelected());
}

TEST_F(FrameEventViewTest, NewWithTheProposedTimesAddsAnEventAtZeroOfNoDurationOnDiskAtOnce)
{
    const std::vector<Event> before = eventsOf(list());
    runWithEditor(pane().ActionNew, [](TFormEventEditor& dialog) {
        EXPECT_EQ(dialog.comboHistorial->currentText(), "");
        EXPECT_EQ(dialog.edStartTime->text(), "00:00:00");
        EXPECT_EQ(dialog.edEndTime->text(), "00:00:00");
        EXPECT_FALSE(dialog.rgAction->isVisible());
        dialog.comboHistorial->setEditText("Dolor precordial");
        QTest::mouseClick(dialog.findChild<QPushButton*>("btOK"), Qt::LeftButton);
    });
    std::vector<Event> expected = before;
    // Appended at index 3 although its start of 0 makes it the first row. A new event is in the
    // report unless the user says otherwise.
    expected.push_back({"Dolor precordial", 0, 0, true});
    EXPECT_EQ(eventsOf(list()), expected);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_EQ(pane().listEvents->topLevelItemCount(), 4);
    EXPECT_EQ(rowTexts(*pane().listEvents, 4).front(), "1|Dolor precordial|00:00:00|00:00:00") << "the earliest";

    // Cancel adds nothing.
    runWithEditor(pane().ActionNew, [](TFormEventEditor& dialog) { dialog.reject(); });
    EXPECT_EQ(eventsOf(list()), expected);
}

// A new event starts and ends where the strip the window shows does.
TEST_F(FrameEventViewTest, NewProposesTheStretchTheWindowShows)
{
    // The function is asked for the stretch when an event is added; 125 and 135 seconds become
    // 00:02:05 and 00:02:15. Without it the editor proposes zero for both, as the test above
    // shows.
    pane().setShownStretch([] { return std::pair{125.0, 135.0}; });
    runWithEditor(pane().ActionNew, [](TFormEventEditor& dialog) {
        EXPECT_EQ(dialog.edStartTime->text(), "00:02:05");
        EXPECT_EQ(dialog.edEndTime->text(), "00:02:15");
        dialog.reject();
    });
}

TEST_F(FrameEventViewTest, EditGivesTheEditorTheEventAndStoresWhatItGivesBack)
{
    select(0);
    ASSERT_TRUE(pane().ActionEdit->isEnabled());
    runWithEditor(pane().ActionEdit, [](TFormEventEditor& dialog) {
        EXPECT_EQ(dialog.comboHistorial->currentText(), "Inicio de ejercicio");
        EXPECT_EQ(dialog.edStartTime->text(), "00:00:20");
        EXPECT_EQ(dialog.edEndTime->text(), "00:00:50");
        dialog.comboHistorial->setEditText("Fin de reposo");
        dialog.edStartTime->setText("00:05:30");
        dialog.edEndTime->setText("00:06:00");
        // The second choice of the group takes the event out of the report, as the false flag
        // expected below shows.
        dialog.findChild<QRadioButton*>("rgShowInReport_1")->setChecked(true);
        QTest::mouseClick(dialog.findChild<QPushButton*>("btOK"), Qt::LeftButton);
    });
    // The editor works with start and end, the event with start and duration: 00:05:30 is 330
    // seconds, and 00:06:00 less that leaves 30.
    const Event edited{"Fin de reposo", 330, 30, false};
    EXPECT_EQ(eventsOf(list())[0], edited);
    EXPECT_EQ(onDisk()[0], edited);
    // Moved after the others, still selected.
    EXPECT_EQ(rowTexts(*pane().listEvents, 4)[2], "3|Fin de reposo|00:05:30|00:06:00");
    // The event keeps its list index 0 while its row goes from 0 to 2, because 330 is later than
    // 50 and 65. The selection has to follow the event and not the row number.
    EXPECT_EQ(pane().selectedEventIndex(), 0);
    EXPECT_TRUE(pane().listEvents->topLevelItem(2)->isSelected());

    // A double click on a row runs the same.
    ModalRunner<TFormEventEditor> runner(
        [](TFormEventEditor& dialog) { EXPECT_EQ(dialog.comboHistorial->currentText(), "Fin de reposo"); });
    // Sends the list's own signal, so the test covers the pane's connection to it without
    // depending on mouse timing.
    emit pane().listEvents->itemDoubleClicked(pane().listEvents->topLevelItem(2), 1);
    EXPECT_TRUE(runner.answered());
}

TEST_F(FrameEventViewTest, DeletingEventThreeOfFiveAsksThenRenumbersTheRestAndSavesAtOnce)
{
    // The added starts come after 65, so rows and indexes still agree and select(2) picks the
    // event that is erased from expected at index 2.
    for (const auto& [description, start] : {std::pair{"Cuarto", 80.0}, {"Quinto", 90.0}}) {
        TErgoEvent& added = *list().addEvent();
        added.setDescription(description);
        added.setPosition(start);
    }
    ASSERT_TRUE(list().save());
    std::vector<Event> expected = eventsOf(list());
    select(2);

    notifier.expect(
        ExpectedBox("¿Eliminar el evento seleccionado?", MessageButtons::YesNo, MessageAnswer::No, "Atención"));
    pane().ActionDelete->trigger();
    // Answering No leaves the list as it was, and the row stays selected, so the second trigger
    // can delete it.
    EXPECT_EQ(eventsOf(list()), expected);

    notifier.expect(
        ExpectedBox("¿Eliminar el evento seleccionado?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"));
    pane().ActionDelete->trigger();
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(eventsOf(list()), expected);
    // Before the study is closed: a crash now must not bring the event back.
    EXPECT_EQ(onDisk(), expected);
    const std::vector<std::string> rows = rowTexts(*pane().listEvents, 2);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2], "3|Cuarto");
    EXPECT_EQ(rows[3], "4|Quinto");
    // The selection went with the deleted event; the one that took its row is not selected in its
    // place, so a second trigger cannot delete it by accident.
    EXPECT_FALSE(pane().ActionDelete->isEnabled());
}

TEST_F(FrameEventViewTest, ARowsBoxChangesOnlyThatEventAndLeavesTheMasterBox)
{
    ASSERT_EQ(flags(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(pane().CheckBox1->checkState(), Qt::Checked);
    setBox(pane(), 1, Qt::Unchecked);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(onDisk()[1].inReport, false);
    EXPECT_EQ(onDisk()[0].inReport, true);
    // The master box does not follow a single row's change. It takes its state from the flags when
    // the pane is built, and after that from clicks on itself.
    EXPECT_EQ(pane().CheckBox1->checkState(), Qt::Checked);
    EXPECT_EQ(boxes(), (std::vector<bool>{true, false, true}));
}

TEST_F(FrameEventViewTest, TheMasterBoxStartsFromTheFlagsAndMovesEveryEvent)
{
    struct Case {
        std::vector<bool> flags;
        Qt::CheckState state;
    };
    const Case cases[] = {{{true, true, true}, Qt::Checked},
                          {{false, false, false}, Qt::Unchecked},
                          {{true, false, true}, Qt::PartiallyChecked},
                          {{}, Qt::Unchecked}};
    for (const Case& c : cases) {
        // The list only shrinks from case to case, which is why the case without events has to
        // come last.
        while (list().getCount() > static_cast<int>(c.flags.size()))
            list().deleteEvent(0);
        for (int i = 0; i < list().getCount(); ++i)
            list().getEvent(i)->setShowReport(c.flags[i]);
        // A new pane for each case, because the starting state of the box is what is tested. The
        // flags are checked again afterwards, since setting that state in code must not run the
        // handler that changes every event.
        TFrameEventView fresh(nullptr, study, &editor);
        EXPECT_EQ(fresh.CheckBox1->checkState(), c.state);
        EXPECT_EQ(flags(), c.flags) << "showing the state changes no event";
    }
}

TEST_F(FrameEventViewTest, UncheckingTheMasterBoxTakesEveryEventOutOfTheReportOnDisk)
{
    select(1);
    // Six pixels from the left edge and halfway down lies on the indicator. The middle of a wide
    // check box can fall beyond its text, where a click does nothing.
    QTest::mouseClick(pane().CheckBox1, Qt::LeftButton, {}, QPoint(6, pane().CheckBox1->height() / 2));
    EXPECT_EQ(pane().CheckBox1->checkState(), Qt::Unchecked);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(boxes(), (std::vector<bool>{false, false, false}));
    for (const Event& e : onDisk())
        EXPECT_FALSE(e.inReport);
    EXPECT_TRUE(pane().listEvents->topLevelItem(1)->isSelected());
}

TEST_F(FrameEventViewTest, AMixedMasterBoxTakesEveryEventInAtTheFirstClick)
{
    // Changed before the first pane() call, so the pane is built from mixed flags and its box
    // starts partly checked.
    list().getEvent(0)->setShowReport(false);
    ASSERT_EQ(pane().CheckBox1->checkState(), Qt::PartiallyChecked);
    pane().CheckBox1->click();
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true}));
    pane().CheckBox1->click();
    // The two clicks go from checked to unchecked and back. A box that still had three states
    // would stop at partly checked on the second.
    pane().CheckBox1->click();
    EXPECT_EQ(pane().CheckBox1->checkState(), Qt::Checked) << "never mixed again";
}

TEST_F(FrameEventViewTest, TheFlagButtonsMoveAllEventsOrTheSelectedOneAndKeepTheSelection)
{
    pane().ToolButtonAllOut->click();
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(onDisk()[2].inReport, false);
    pane().ToolButtonOneIn->click();
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false})) << "nothing without a selection";
    select(2);
    pane().ToolButtonOneIn->click();
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(onDisk()[2].inReport, true);
    EXPECT_TRUE(pane().listEvents->topLevelItem(2)->isSelected());
    EXPECT_EQ(pane().selectedEventIndex(), 2);
    pane().ToolButtonAllIn->click();
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true}));
    // The selection made before "all in" is still there, so this click takes out only the third
    // event.
    pane().ToolButtonOneOut->click();
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(boxes(), (std::vector<bool>{true, true, false}));
    for (QToolButton* button :
         {pane().ToolButtonAllIn, pane().ToolButtonAllOut, pane().ToolButtonOneIn, pane().ToolButtonOneOut})
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
}

TEST_F(FrameEventViewTest, SelectingARowTellsTheWindowOnce)
{
    // Attached before the click so that no signal is missed. Exactly one is expected: a second
    // would make the window act twice on the same choice.
    QSignalSpy picks(&pane(), &TFrameStudyView::selectEvent);
    QTreeWidget& rows = *pane().listEvents;
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(rows.topLevelItem(1)).center());
    EXPECT_EQ(picks.count(), 1);
    EXPECT_EQ(pane().selectedEventIndex(), 1);
    EXPECT_TRUE(pane().ActionEdit->isEnabled());
    EXPECT_TRUE(pane().ActionDelete->isEnabled());
}

TEST_F(FrameEventViewTest, AFailedSaveIsToldOnceAndTheChangeIsWrittenByTheNextSave)
{
    const std::string path = eventFile();
    // Read while the file is still in its place; it is compared with the restored file later, to
    // show that the failed save left the old contents whole.
    const std::vector<Event> before = onDisk();
    // A folder in the file's place: the new file cannot be renamed over it, not even by root.
    std::filesystem::rename(path, path + ".apartado");
    std::filesystem::create_directory(path);
    TraceLines trace;
    // The box shows both lines, while the trace takes only the part before the line break, once.
    const std::string told = "No se pudieron guardar los cambios del estudio: No se pudo guardar el archivo '" + path +
                             "': Es una carpeta\nEl cambio se conserva sin guardar y se guardará al cerrar el estudio.";
    notifier.expect(ExpectedBox(told));
    pane().ToolButtonAllOut->click();
    EXPECT_TRUE(notifier.allShown());
    EXPECT_EQ(trace.count("TFrameEventView.Error al guardar: " + told.substr(0, told.find('\n'))), 1);
    // The failed save undoes nothing: list and rows both keep the new flags, so a later save can
    // still write them.
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(boxes(), (std::vector<bool>{false, false, false}));

    // The folder is empty, so remove() can delete it, and the set-aside file can then take its old
    // name again.
    std::filesystem::remove(path);
    std::filesystem::rename(path + ".apartado", path);
    EXPECT_EQ(onDisk(), before);
    select(0);
    pane().ToolButtonOneIn->click();
    // Changing one event writes the whole list, so the flags the failed save left behind reach the
    // disk with it.
    EXPECT_EQ(onDisk(), eventsOf(list()));
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false}));
}

// An event the editor took but that could not be saved reads as unsaved in the list, with why in its tooltip, in
// the interface's language, and nothing else is marked; once the events are saved no mark is left.
TEST_F(FrameEventViewTest, AnEventWhoseSaveFailedIsMarkedUnsavedUntilTheEventsAreSaved)
{
    const std::string path = eventFile();
    std::filesystem::rename(path, path + ".apartado");
    std::filesystem::create_directory(path);
    notifier.expect(ExpectedBox("No se pudieron guardar los cambios del estudio: No se pudo guardar el archivo '" +
                                path +
                                "': Es una carpeta\nEl cambio se conserva sin guardar y se guardará al cerrar el "
                                "estudio."));
    select(1);
    // OK fails to save and leaves the editor open; the user gives up there.
    runWithEditor(pane().ActionEdit, [](TFormEventEditor& dialog) {
        dialog.comboHistorial->setEditText("Dolor precordial");
        QTest::mouseClick(dialog.findChild<QPushButton*>("btOK"), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        dialog.reject();
    });
    EXPECT_TRUE(notifier.allShown());
    // Giving up in the editor after the failed save does not take the change back: the event in
    // memory already has the new description.
    EXPECT_EQ(eventsOf(list())[1].description, "Dolor precordial");
    const auto descriptions = [&] {
        std::vector<std::string> shown;
        for (int row = 0; row < pane().listEvents->topLevelItemCount(); ++row)
            shown.push_back(pane().listEvents->topLevelItem(row)->text(1).toStdString());
        return shown;
    };
    const auto hint = [&](int row, int column) {
        return pane().listEvents->topLevelItem(row)->toolTip(column).toStdString();
    };
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"Inicio de ejercicio", "Dolor precordial (sin guardar)", "Recuperación"}));
    // All five columns of the row carry the reason, so it shows wherever the pointer rests, and
    // the two neighbouring rows stay without a tooltip.
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(hint(1, column), "Este evento no está guardado: No se pudo guardar el archivo '" + path +
                                       "': Es una carpeta\nEl cambio se conserva sin guardar y se guardará al "
                                       "cerrar el estudio.");
        EXPECT_EQ(hint(0, column), "");
        EXPECT_EQ(hint(2, column), "");
    }
    applicationTranslator().setLanguage("en");
    // The rows keep the text they were filled with until they are refreshed, so the mark changes
    // language only after this call.
    pane().updateView();
    EXPECT_EQ(descriptions()[1], "Dolor precordial (not saved)");
    // The first 25 characters are exactly the English lead-in with its final space; the reason
    // follows them.
    EXPECT_EQ(hint(1, 1).substr(0, 25), "This event is not saved: ");
    applicationTranslator().setLanguage("es");

    // A later edit that is saved writes the unsaved one too: no mark is left.
    std::filesystem::remove(path);
    std::filesystem::rename(path + ".apartado", path);
    select(2);
    pane().ToolButtonOneOut->click();
    EXPECT_EQ(onDisk(), eventsOf(list()));
    EXPECT_EQ(descriptions(), (std::vector<std::string>{"Inicio de ejercicio", "Dolor precordial", "Recuperación"}));
    EXPECT_EQ(hint(1, 1), "");
}

// The reason a file was not written speaks the interface's language, as the
// box around it does, on a desktop that speaks another.
TEST_F(FrameEventViewTest, AFailedSaveIsToldInTheInterfacesLanguage)
{
    // Where no Spanish locale is installed, the desktop's own stands in.
    const DesktopLocale desktop({"es_ES.UTF-8", "es_ES.utf8"});
    const std::string path = eventFile();
    std::filesystem::rename(path, path + ".apartado");
    std::filesystem::create_directory(path);
    applicationTranslator().setLanguage("en");
    notifier.expect(ExpectedBox("The changes to the study could not be saved: Could not save the file '" + path +
                                "': Is a directory\nThe change is kept unsaved and will be saved when the study is "
                                "closed."));
    // The message is put together and shown within the click, so the language can be set back
    // straight after it.
    pane().ToolButtonAllOut->click();
    applicationTranslator().setLanguage("es");
    EXPECT_TRUE(notifier.allShown());
    // The file goes back before the test ends, because the fixture still closes the study and the
    // flags are not yet saved.
    std::filesystem::remove(path);
    std::filesystem::rename(path + ".apartado", path);
}

TEST_F(FrameEventViewTest, TheListIsTheSameAfterTheStudyIsClosedAndOpenedAgain)
{
    runWithEditor(pane().ActionNew, [](TFormEventEditor& dialog) {
        dialog.comboHistorial->setEditText("Mareo");
        dialog.edStartTime->setText("00:00:40");
        dialog.edEndTime->setText("00:00:45");
        QTest::mouseClick(dialog.findChild<QPushButton*>("btOK"), Qt::LeftButton);
    });
    const std::vector<std::string> shown = rowTexts(*pane().listEvents, 5);
    // The id is taken while the study is open; after closing, the old pointer is no longer used.
    const int id = study->getId();
    // The pane was built on this study, so it has to go before the study is closed.
    pane_.reset();
    ASSERT_TRUE(database->closeStudy(study));
    // Stored in the fixture's own member, so the next pane() call and the fixture's closing both
    // work on the reopened study.
    study = database->openStudy(id);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(rowTexts(*pane().listEvents, 5), shown);
}

TEST_F(FrameEventViewTest, InTheReviewWindowAChosenRowCentresTheEcgOnTheEventAndMarksItsSpan)
{
    PaneLog log;
    const std::unique_ptr<TFormStudy> window = reviewWindow(log);
    // Drops what the panes recorded while the window opened, leaving only what choosing the row
    // causes.
    log.clear();

    auto& events = dynamic_cast<TFrameEventView&>(*window->getView("events"));
    events.listEvents->setCurrentItem(events.listEvents->topLevelItem(2));
    // The event runs from 65 to 65 + 4.5 = 69.5, and its middle, 65 + 2.25 = 67.25, is where the
    // ECG is centred.
    EXPECT_EQ(log, (PaneLog{"ecg centerTime 67.25 0", "ecg setHighlight 65 69.5"}));
    // The window is left without closing the study, which the fixture closes.
}

// A click on a row's report box in the review window, which refreshes the list when the events change, changes
// that event on disk and leaves a list that takes the next click.
TEST_F(FrameEventViewTest, InTheReviewWindowAClickOnARowsBoxIsSavedAndTheListGoesOn)
{
    PaneLog log;
    const std::unique_ptr<TFormStudy> window = reviewWindow(log);
    auto& events = dynamic_cast<TFrameEventView&>(*window->getView("events"));
    QTreeWidget& rows = *events.listEvents;
    const auto clickBox = [&](int row) {
        // Works out where the indicator is drawn from the current style, since only a click on it
        // toggles the box: the cell's left edge, plus the margin, plus half the indicator's width.
        const QRect cell = rows.visualRect(rows.model()->index(row, 4));
        const int indicator = rows.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &rows);
        const int margin = rows.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &rows) + 1;
        QTest::mouseClick(rows.viewport(), Qt::LeftButton, {},
                          {cell.left() + margin + indicator / 2, cell.center().y()});
        // As in setBox(), the edit is queued until the click is over, and here it also refreshes
        // the list that was clicked.
        QCoreApplication::sendPostedEvents(&events, QEvent::MetaCall);
    };
    clickBox(1);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(onDisk(), eventsOf(list()));
    // Clicks the same row again after the refresh, then another one: row 1 returns to the report
    // and row 2 leaves it, so both clicks reached rows that were still live.
    clickBox(1);
    clickBox(2);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(boxes(&rows), (std::vector<bool>{true, true, false}));
    // The window is left without closing the study, which the fixture closes.
}

}  // namespace frame_event_view_test
