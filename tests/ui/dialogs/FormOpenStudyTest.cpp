// The open-study dialog over the real database: what a show starts from, the
// search, the choice of a study, and "Restablecer datos".

#include "ui/dialogs/FormOpenStudy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/dialogs/StudyList.h"
#include "ui/dialogs/StudySearch.h"

namespace form_open_study_test {

namespace {

// Runs the open-study dialog over a real database with three studies and checks what the user sees
// through the list, the search field and the buttons. The constructor adds the studies before a
// test shows the dialog, and listed() reads the numbers back in row order, which is how the tests
// check filtering and sorting together. Anything that blocks in a modal loop needs its ModalRunner
// created beforehand, and an expected message box is queued in notifier before the action that
// raises it.
class FormOpenStudyTest : public StudyFolder {
protected:
    FormOpenStudyTest()
    {
        // The recording dates fall as the numbers rise, so a list ordered by newest recording
        // would differ from one ordered by highest number. The accents and capitals of the third
        // name serve the search test.
        ana = addStudy("Ana", "Peña", "20240305090503");
        luis = addStudy("Luis", "Ortiz", "20231124174000");
        angel = addStudy("Ángel", "ÁLVAREZ", "20220612080000");
    }

    std::vector<int> listed() const
    {
        std::vector<int> ids;
        for (int i = 0; i < dialog.listStudies->topLevelItemCount(); ++i)
            ids.push_back(dialog.listStudies->topLevelItem(i)->text(0).toInt());
        return ids;
    }

    int ana = 0, luis = 0, angel = 0;
    ScriptedNotifier notifier;
    TFormOpenStudy dialog{nullptr};
};

}  // namespace

TEST_F(FormOpenStudyTest, EveryShowStartsWithTheWholeListAnEmptySearchAndNoChoice)
{
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Abrir estudio");
    // The first order is by study number, highest first: Ángel was added last and leads although
    // his recording is the oldest.
    EXPECT_EQ(listed(), (std::vector<int>{angel, luis, ana}));
    EXPECT_EQ(dialog.focusWidget(), dialog.search->edSearchFilter);
    EXPECT_FALSE(dialog.btOK->isEnabled());
    EXPECT_TRUE(dialog.btOK->isDefault());
    const QStringList headings = {"Estudio N°", "Apellido", "Nombre", "Fecha estudio", "Tipo", "Estado"};
    for (int c = 0; c < headings.size(); ++c)
        EXPECT_EQ(dialog.listStudies->headerItem()->text(c), headings[c]);

    // The sort order stays; the search and the choice do not.
    dialog.listStudies->header()->sectionClicked(1);
    QTest::keyClicks(dialog.search->edSearchFilter, "o");
    dialog.listStudies->setCurrentItem(dialog.listStudies->topLevelItem(0));
    EXPECT_TRUE(dialog.btOK->isEnabled());
    // Takes back the one letter typed, so sorted holds the whole list in its surname order for the
    // comparison after the next show.
    QTest::keyClick(dialog.search->edSearchFilter, Qt::Key_Backspace);
    const std::vector<int> sorted = listed();
    dialog.hide();
    // The language changes while the dialog is hidden, so the next show has to set the title and
    // headings anew.
    applicationTranslator().setLanguage("en");
    dialog.show();
    EXPECT_TRUE(dialog.search->edSearchFilter->text().isEmpty());
    EXPECT_EQ(listed(), sorted);
    EXPECT_EQ(dialog.listStudies->sortColumn(), 1);
    // Zero stands for no study chosen.
    EXPECT_EQ(dialog.selectedStudyId(), 0);
    EXPECT_FALSE(dialog.btOK->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Open study");
    EXPECT_EQ(dialog.listStudies->headerItem()->text(1), "Surname");
}

TEST_F(FormOpenStudyTest, ASearchThatLeavesOneRowSelectsItAndEnterOpensIt)
{
    TraceLines trace;
    dialog.show();
    // The spaces around the word and the capitals must not matter: the stored first name is
    // "Ángel".
    QTest::keyClicks(dialog.search->edSearchFilter, " ÁNGEL ");
    EXPECT_EQ(listed(), (std::vector<int>{angel}));
    // The test has selected nothing itself, so an enabled button shows that the single remaining
    // row was chosen by the search.
    ASSERT_TRUE(dialog.btOK->isEnabled());
    QTest::keyClick(dialog.search->edSearchFilter, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.selectedStudyId(), angel);
    EXPECT_TRUE(trace.has("Click fOpenStudy.btOk. Abriendo el estudio Id:" + std::to_string(angel)));
}

TEST_F(FormOpenStudyTest, ArrowsInTheSearchGoToTheFirstRowAndShowAllEmptiesTheSearch)
{
    dialog.show();
    // Matches Ana Peña and Ángel ÁLVAREZ but not Luis Ortiz. With two rows left, none is chosen
    // for the user.
    QTest::keyClicks(dialog.search->edSearchFilter, "a");
    ASSERT_EQ(listed().size(), 2u);
    EXPECT_FALSE(dialog.btOK->isEnabled());
    QTest::keyClick(dialog.search->edSearchFilter, Qt::Key_Down);
    EXPECT_EQ(dialog.focusWidget(), dialog.listStudies);
    EXPECT_EQ(dialog.listStudies->selectedStudies(), std::vector<int>{listed().front()});

    QTest::mouseClick(dialog.search->btClearSearch, Qt::LeftButton);
    EXPECT_TRUE(dialog.search->edSearchFilter->text().isEmpty());
    EXPECT_EQ(listed().size(), 3u);
    EXPECT_EQ(dialog.focusWidget(), dialog.listStudies);
}

TEST_F(FormOpenStudyTest, AStudyShownInAReviewWindowIsRefusedAndTheDialogStays)
{
    // Opening the study in the database is what makes it count as in edition. The pointer is kept
    // to close it again at the end.
    TErgoStudy* open = database->openStudy(luis);
    ASSERT_NE(open, nullptr);
    notifier.expect(ExpectedBox("El estudio seleccionado ya se encuentra abierto en edición"));
    bool stayed = false;
    // exec() does not return while the dialog is open, so the steps are handed over first and run
    // on the shown dialog. Visibility is noted in there, because after exec() the dialog is closed
    // in either case.
    ModalRunner<TFormOpenStudy> runner([&](TFormOpenStudy& shown) {
        shown.listStudies->setCurrentItem(shown.listStudies->topLevelItem(shown.listStudies->indexOfStudy(luis)));
        emit shown.listStudies->itemDoubleClicked(shown.listStudies->currentItem(), 0);
        stayed = shown.isVisible();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(runner.answered());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(dialog.selectedStudyId(), 0);
    EXPECT_TRUE(database->closeStudy(open));
}

TEST_F(FormOpenStudyTest, RestoreListsTheStudyFilesCopiedIntoTheDataFolderByHand)
{
    // Copies Ana's files under number 40, which the database has not listed. The show that follows
    // must not find them; the restore button must.
    for (const char* extension : kStudyExtensions)
        if (std::filesystem::exists(studyFile(ana, extension)))
            std::filesystem::copy_file(studyFile(ana, extension), studyFile(40, extension));
    dialog.show();
    EXPECT_EQ(dialog.listStudies->indexOfStudy(40), -1);
    dialog.search->edSearchFilter->setText("peña");

    TraceLines trace;
    QTest::mouseClick(dialog.btRestore, Qt::LeftButton);
    EXPECT_TRUE(trace.has("Click en fOpenStudy.restablecer datos"));
    // Luis and Ángel are missing because the search for "peña" still applies after the list is
    // rebuilt.
    EXPECT_EQ(listed(), (std::vector<int>{40, ana}));
    const int row = dialog.listStudies->indexOfStudy(40);
    EXPECT_EQ(dialog.listStudies->topLevelItem(row)->text(1), "Peña");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The real database over a data folder it takes for one that cannot be written (the tests may run as root, whom
// a folder's mode does not stop).
class ReadOnlyFolderDatabase final : public TVclErgoDatabase {
public:
    std::string getReadOnlyReason() const override { return "no se puede escribir en la carpeta"; }
};

TEST_F(FormOpenStudyTest, RestoreIsNotOfferedWhileTheDataFolderCannotBeWrittenAndIsAgainOnceItCan)
{
    // The old database is destroyed before the next one is built over the same folder; a plain
    // assignment would build the new one first. ergoDatabase then has to be pointed at the new
    // object before the dialog is shown.
    database.reset();
    database = std::make_unique<ReadOnlyFolderDatabase>();
    ergoDatabase = database.get();
    dialog.show();
    EXPECT_FALSE(dialog.btRestore->isEnabled());
    EXPECT_TRUE(dialog.btOrganizer->isEnabled()) << "the organizer reads and archives";
    EXPECT_EQ(listed().size(), 3u) << "the studies are still listed";
    // Hidden before the database is swapped, so that the next show works out the button's state
    // from the new one.
    dialog.hide();

    database.reset();
    database = std::make_unique<TVclErgoDatabase>();
    ergoDatabase = database.get();
    dialog.show();
    EXPECT_TRUE(dialog.btRestore->isEnabled());
}

TEST_F(FormOpenStudyTest, TheOrganizerButtonShowsTheOrganizerThenRefillsWithTheSearch)
{
    QDialog organizer;
    dialog.setOrganizer(&organizer);
    dialog.show();
    QTest::keyClicks(dialog.search->edSearchFilter, "ortiz");
    // Added after the dialog has filled its list, so the study can appear only if the list is
    // refilled once the organizer closes.
    const int added = addStudy("Eva", "Ortiz", "20240101100000");
    // Must exist before the click, which does not return until the organizer has been answered.
    ModalRunner<QDialog> runner;
    QTest::mouseClick(dialog.btOrganizer, Qt::LeftButton);
    EXPECT_TRUE(runner.answered());
    EXPECT_EQ(listed(), (std::vector<int>{added, luis}));
}

}  // namespace form_open_study_test
