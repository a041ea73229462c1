// The reference-table editor through its widgets: the working copy, the two
// states of its controls, and what "&Aceptar" and "Cancelar" leave in the
// caller's list and, once the caller saves, in a fresh database.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "platform/StringList.h"
#include "storage/VclErgoDatabase.h"
#include "support/ScriptedNotifier.h"
#include "support/WindowTestSettings.h"
#include "ui/settings/FormAuxConfig.h"

namespace form_aux_config_test {

namespace {

// Entries go in one by one in the order given, so a test can start from a list holding blanks and
// repeats.
StringList listOf(std::initializer_list<const char*> entries)
{
    StringList list;
    for (const char* entry : entries)
        list.add(entry);
    return list;
}

// Copies the entries into a standard vector, which the test macros can compare with == whatever
// list they came from.
std::vector<std::string> entriesOf(const StringList& list)
{
    return {list.begin(), list.end()};
}

// Reads the rows from the widget and not from the list handed to the dialog, so a test can tell
// the working copy from the caller's list.
std::vector<std::string> shownEntries(const TFormAuxConfig& dialog)
{
    std::vector<std::string> entries;
    for (int row = 0; row < dialog.lbAuxTable->count(); ++row)
        entries.push_back(dialog.lbAuxTable->item(row)->text().toStdString());
    return entries;
}

class FormAuxConfigTest : public ::testing::Test {
protected:
    void SetUp() override { writeWindowTestSettings(); }

    // The dialog writes to the caller's list when accepted, so the list must outlive it. It is
    // opened with show(), which returns at once and lets the test press buttons and read result()
    // afterwards.
    std::unique_ptr<TFormAuxConfig> shown(StringList& list)
    {
        auto dialog = std::make_unique<TFormAuxConfig>(nullptr, "Convenios", list);
        dialog->show();
        return dialog;
    }

    static void type(TFormAuxConfig& dialog, const QString& text)
    {
        // As typed, accents included (key clicks carry only plain letters).
        dialog.edAuxItem->selectAll();
        // With the whole text selected, insert replaces it: typing "B2" over "B" gives "B2", not
        // "BB2".
        dialog.edAuxItem->insert(text);
    }

    // Whether the controls are in the browsing state (edit field disabled) or the editing one.
    static void expectBrowsing(const TFormAuxConfig& dialog, bool browsing)
    {
        // btEdit is left out of these checks because its state also depends on whether an entry is
        // selected.
        EXPECT_EQ(dialog.edAuxItem->isEnabled(), !browsing);
        EXPECT_EQ(dialog.btAdd->isEnabled(), browsing);
        EXPECT_EQ(dialog.btDelete->isEnabled(), browsing);
        EXPECT_EQ(dialog.sbCheck->isEnabled(), !browsing);
        EXPECT_EQ(dialog.sbCancel->isEnabled(), !browsing);
    }

    ScriptedNotifier notifier;
};

TEST_F(FormAuxConfigTest, ShowsTheTitleAndTheEntriesInOrderWithTheFirstSelected)
{
    // The blank and the second "OSDE" must each get a row of their own, so four rows are expected.
    StringList list = listOf({"OSDE", "Swiss Medical", "", "OSDE"});
    auto dialog = shown(list);
    EXPECT_EQ(dialog->windowTitle(), "Convenios");
    EXPECT_EQ(dialog->lAuxName->text(), "Convenios");
    EXPECT_EQ(shownEntries(*dialog), entriesOf(list));
    EXPECT_EQ(dialog->lbAuxTable->currentRow(), 0);
    EXPECT_EQ(dialog->edAuxItem->text(), "OSDE");
    // QWidget::focusWidget gives the child that would have the focus if the window were active, so
    // this holds even when the test window is not in front.
    EXPECT_EQ(dialog->focusWidget(), dialog->lbAuxTable);
    expectBrowsing(*dialog, true);
    EXPECT_EQ(dialog->sbCheck->toolTip(), "Confirmar");
    EXPECT_EQ(dialog->sbCancel->toolTip(), "Descartar");

    dialog->lbAuxTable->setCurrentRow(1);
    EXPECT_EQ(dialog->edAuxItem->text(), "Swiss Medical");
}

TEST_F(FormAuxConfigTest, AddingAndEditingConfirmOrDiscardWithoutExaminingTheText)
{
    StringList list = listOf({"A", "B"});
    auto dialog = shown(list);

    dialog->btAdd->click();
    expectBrowsing(*dialog, false);
    EXPECT_EQ(dialog->edAuxItem->text(), "");
    EXPECT_EQ(dialog->focusWidget(), dialog->edAuxItem);
    type(*dialog, "Dr. Núñez = jefe");
    dialog->sbCheck->click();
    expectBrowsing(*dialog, true);
    // Rows 0 and 1 were taken, so the confirmed entry lands at the end, in row 2, and becomes the
    // selected one.
    EXPECT_EQ(dialog->lbAuxTable->currentRow(), 2);

    dialog->btAdd->click();
    dialog->sbCheck->click();  // empty: accepted
    dialog->btAdd->click();
    type(*dialog, "A");
    dialog->sbCheck->click();  // repeated: accepted
    dialog->btAdd->click();
    type(*dialog, "dropped");
    dialog->sbCancel->click();
    expectBrowsing(*dialog, true);
    // Discarding returns the field to the entry confirmed just before, so "dropped" is gone from
    // it.
    EXPECT_EQ(dialog->edAuxItem->text(), "A");

    dialog->lbAuxTable->setCurrentRow(1);
    dialog->btEdit->click();
    expectBrowsing(*dialog, false);
    EXPECT_EQ(dialog->edAuxItem->text(), "B");
    type(*dialog, "B2");
    dialog->sbCheck->click();
    // "B" is replaced in place in row 1, and the three confirmed additions follow in the order
    // they were made.
    EXPECT_EQ(shownEntries(*dialog), (std::vector<std::string>{"A", "B2", "Dr. Núñez = jefe", "", "A"}));
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"A", "B"}));  // nothing reaches the caller yet
}

TEST_F(FormAuxConfigTest, DeletingAndMovingActOnTheSelectedEntryOnlyAndNeverPastTheEnds)
{
    StringList list = listOf({"1", "2", "3"});
    auto dialog = shown(list);
    // Each step starts from what the step before it left, so the order of the table matters.
    struct Step {
        const char* what;
        int selectRow;  // -1: as it is
        const char* button;
        std::vector<std::string> after;
        int selectedAfter;
    };
    // "1" travels from row 0 to row 2, stays there on a further move down, comes back to row 1 and
    // is deleted. Deleting leaves no row selected (-1), and the last three steps then change
    // nothing.
    const Step steps[] = {
        {"first up", 0, "SpeedButton1", {"1", "2", "3"}, 0},
        {"first down", -1, "SpeedButton2", {"2", "1", "3"}, 1},
        {"down to the end", -1, "SpeedButton2", {"2", "3", "1"}, 2},
        {"last down", -1, "SpeedButton2", {"2", "3", "1"}, 2},
        {"up", -1, "SpeedButton1", {"2", "1", "3"}, 1},
        {"delete", -1, "btDelete", {"2", "3"}, -1},
        {"up without a selection", -1, "SpeedButton1", {"2", "3"}, -1},
        {"down without a selection", -1, "SpeedButton2", {"2", "3"}, -1},
        {"delete without a selection", -1, "btDelete", {"2", "3"}, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.selectRow >= 0) dialog->lbAuxTable->setCurrentRow(step.selectRow);
        // The button is looked up by its object name. findChild gives null for an unknown name, so
        // the names in the table must match those of the widgets.
        dialog->findChild<QAbstractButton*>(step.button)->click();
        EXPECT_EQ(shownEntries(*dialog), step.after);
        EXPECT_EQ(dialog->lbAuxTable->currentRow(), step.selectedAfter);
    }
    EXPECT_EQ(dialog->edAuxItem->text(), "");

    // A click on the list then selects its first entry.
    QTest::mouseClick(dialog->lbAuxTable->viewport(), Qt::LeftButton, {},
                      dialog->lbAuxTable->visualItemRect(dialog->lbAuxTable->item(1)).center());
    // Whichever row the click selects is accepted; what counts is that there is a selection again
    // and that its text fills the field.
    EXPECT_GE(dialog->lbAuxTable->currentRow(), 0);
    EXPECT_FALSE(dialog->edAuxItem->text().isEmpty());
}

TEST_F(FormAuxConfigTest, EditIsOfferedOnlyWhileAnEntryIsSelected)
{
    StringList empty;
    auto dialog = shown(empty);
    EXPECT_FALSE(dialog->btEdit->isEnabled());
    EXPECT_FALSE(dialog->acEdit->isEnabled());
    dialog->acEdit->trigger();  // a disabled action does nothing
    expectBrowsing(*dialog, true);

    StringList list = listOf({"A", "B"});
    dialog = shown(list);
    EXPECT_TRUE(dialog->btEdit->isEnabled());
    // "B" is still listed after this, but nothing is selected, so editing stays off until a row is
    // chosen.
    dialog->btDelete->click();
    EXPECT_FALSE(dialog->btEdit->isEnabled());
    dialog->lbAuxTable->setCurrentRow(0);
    EXPECT_TRUE(dialog->btEdit->isEnabled());
}

TEST_F(FormAuxConfigTest, AcceptKeepsAnEntryStillBeingTypedAndCancelLeavesTheListAlone)
{
    StringList list = listOf({"A"});
    auto dialog = shown(list);
    dialog->btAdd->click();
    type(*dialog, "Dr. Pérez");
    // The addition is still open here, as sbCheck was not pressed, and cancelling drops it
    // together with the working copy.
    dialog->btCancel->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(entriesOf(list), std::vector<std::string>{"A"});

    dialog = shown(list);
    dialog->btAdd->click();
    type(*dialog, "Dr. Pérez");
    // sbCheck is not pressed here either: accepting takes the text still in the field as a
    // confirmed entry.
    dialog->btOK->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"A", "Dr. Pérez"}));

    // This dialog opens on the list the previous one left, with "A" selected, so the edit replaces
    // row 0 and keeps the added entry.
    dialog = shown(list);
    dialog->btEdit->click();
    type(*dialog, "A2");
    dialog->btOK->click();
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"A2", "Dr. Pérez"}));
}

TEST_F(FormAuxConfigTest, AcceptedEntriesComeBackFromAFreshDatabaseAsTyped)
{
    const std::string longEntry(500, 'x');
    // "€" and "Š" do not exist in Latin-1, nor "→" in Windows-1252, so a save that narrowed the
    // text to either would change an entry. "a=b" must not be split at its sign.
    const std::vector<std::string> typed = {"Dr. Pérez", "", "Dr. Pérez", "a=b", "100 €", "Šimon", "A → B", longEntry};
    std::vector<std::string> expected;
    {
        TVclErgoDatabase database;
        // This refers to the database's own table, so what the dialog accepts into it is what
        // saveAuxTables writes.
        StringList& doctors = database.getDoctorsTable();
        doctors.clear();
        for (int i = 0; i < 1000; ++i)
            doctors.add("Médico " + std::to_string(i));
        database.saveAuxTables();
        // Taken before the dialog opens, so the expectation does not depend on what the dialog
        // does: 1000 numbered entries and then the 8 typed ones.
        expected = entriesOf(doctors);
        expected.insert(expected.end(), typed.begin(), typed.end());

        TFormAuxConfig dialog(nullptr, "Médicos responsables", doctors);
        dialog.show();
        EXPECT_EQ(dialog.lbAuxTable->count(), 1000);
        for (const std::string& entry : typed) {
            dialog.btAdd->click();
            dialog.edAuxItem->setText(QString::fromStdString(entry));
            dialog.sbCheck->click();
        }
        dialog.btOK->click();
        // Accepting only changes the table in memory; this second save is what puts the typed
        // entries on disk.
        database.saveAuxTables();
    }
    // The first database went away with the block above, so these entries can only come from what
    // was saved.
    TVclErgoDatabase fresh;
    EXPECT_EQ(entriesOf(fresh.getDoctorsTable()), expected);
}

}  // namespace

}  // namespace form_aux_config_test
