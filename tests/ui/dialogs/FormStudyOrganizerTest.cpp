// The study organizer over the real database: its list, deleting studies,
// saving them into archives and loading archives back, archives from
// elsewhere included.

#include "ui/dialogs/FormStudyOrganizer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Exception.h"
#include "storage/CraftedZip.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/dialogs/StudyList.h"
#include "ui/dialogs/StudySearch.h"

namespace form_study_organizer_test {

namespace {

// The test adds the line break and the study lines that follow, so this text ends without a
// newline. It already holds one, after "archivos", which counts when the line breaks of a whole
// question are tallied.
const char* const kQuestion =
    "ATENCIÓN: se eliminará el ECG y todos los archivos\nasociados al estudio seleccionado. ¿Desea eliminar este "
    "estudio?";

// Pads the number with zeros to eight digits: 7 with ".ecg" gives "00000007.ecg". An empty
// extension gives the bare prefix shared by a study's entries. The number may have at most eight
// digits, as the subtraction is unsigned.
std::string entryName(int number, const char* extension)
{
    const std::string digits = std::to_string(number);
    return std::string(8 - digits.size(), '0') + digits + extension;
}

// Members are built before the constructor body runs, so the organizer exists before the three
// studies do. A test therefore shows the form before it reads or selects in the list.
class FormStudyOrganizerTest : public StudyFolder {
protected:
    FormStudyOrganizerTest()
    {
        // The dates run against the numbers: Ana has the lowest number and the latest date, Eva
        // the highest number and the earliest. An order by number can thus be told from one by
        // date.
        ana = addStudy("Ana", "Peña", "20240305090503");
        luis = addStudy("Luis", "Ortiz", "20231124174000");
        eva = addStudy("Eva", "Zapata", "20220612080000");
    }

    // Reads the number column from top to bottom, so the result carries the order on screen as
    // well as the content. studyNumbers() asks the database instead, and comparing both shows
    // whether the form kept up.
    std::vector<int> listed() const
    {
        std::vector<int> ids;
        for (int i = 0; i < organizer.listStudies->topLevelItemCount(); ++i)
            ids.push_back(organizer.listStudies->topLevelItem(i)->text(0).toInt());
        return ids;
    }

    // Clears first, so that the selection is exactly the studies given and nothing stays from an
    // earlier step. Each study must be listed at that moment, because the item found is used at
    // once.
    void select(std::initializer_list<int> studies)
    {
        organizer.listStudies->clearSelection();
        for (int id : studies)
            organizer.listStudies->topLevelItem(organizer.listStudies->indexOfStudy(id))->setSelected(true);
    }

    // The delete question, whichever studies it names.
    static ExpectedBox asked(MessageAnswer answer)
    {
        // Matches on the beginning alone. The added line break demands that the question goes on
        // after the fixed text, while the names after it are left to the test that checks them.
        ExpectedBox box = ExpectedBox::beginningWith(std::string(kQuestion) + "\n");
        box.buttons = MessageButtons::YesNo;
        box.answer = answer;
        box.caption = "Atención";
        return box;
    }

    // Takes the date from the list's own row, so the expected question follows the list's format
    // instead of fixing one here.
    std::string dateShown(int study) const
    {
        return organizer.listStudies->row(organizer.listStudies->indexOfStudy(study)).dateText.toStdString();
    }

    std::vector<int> studyNumbers() const { return listedStudyNumbers(*database); }
    std::vector<int> patientNumbers() const { return listedPatientNumbers(*database); }

    int ana = 0, luis = 0, eva = 0;
    ScriptedNotifier notifier;
    // Made anew with each test step's answers.
    std::optional<ScriptedFileDialogs> dialogs{std::in_place};
    // Declared after the notifier and the file dialogs, so it is destroyed before them and they
    // are there for its whole life.
    TFormStudyOrganizer organizer{nullptr};
};

}  // namespace

TEST_F(FormStudyOrganizerTest, TheListShowsEveryStudySortsByClicksAndKeepsTheOrder)
{
    // The study's number serves as the patient's too, since in this fixture both run alike. Luis's
    // study stays without a patient, which gives the row of dashes checked below.
    database->deletePatient(luis);
    organizer.show();
    EXPECT_EQ(organizer.windowTitle(), "Organizador de estudios");
    EXPECT_TRUE(organizer.isModal());
    const QStringList headings = {"Estudio N°", "Apellido", "Nombre", "Fecha estudio", "Estado"};
    ASSERT_EQ(organizer.listStudies->columnCount(), headings.size());
    for (int c = 0; c < headings.size(); ++c)
        EXPECT_EQ(organizer.listStudies->headerItem()->text(c), headings[c]);
    // The list opens with the highest number first. By date it would be the reverse, Ana from 2024
    // before Eva from 2022.
    EXPECT_EQ(listed(), (std::vector<int>{eva, luis, ana}));
    const QTreeWidgetItem* noPatient = organizer.listStudies->topLevelItem(1);
    EXPECT_EQ(noPatient->text(1), "--");
    EXPECT_EQ(noPatient->text(2), "--");
    EXPECT_EQ(noPatient->text(4), "Procesado");
    // With nothing selected there is nothing to delete or save, while loading needs no selection
    // and stays enabled.
    EXPECT_FALSE(organizer.ActionDelete->isEnabled());
    EXPECT_FALSE(organizer.ActionArchiveSave->isEnabled());
    EXPECT_TRUE(organizer.ActionArchiveLoad->isEnabled());

    // Emitting the header's signal stands in for a mouse click. The list already sorts by number
    // downwards, so this click turns it upwards.
    organizer.listStudies->header()->sectionClicked(0);
    EXPECT_EQ(listed(), (std::vector<int>{ana, luis, eva}));
    // A first click on another column sorts it downwards: Zapata, Peña, then the dashes of the
    // study without a patient.
    organizer.listStudies->header()->sectionClicked(1);
    EXPECT_EQ(listed(), (std::vector<int>{eva, ana, luis})) << "surnames from Z to A";
    // Showing the form again must keep the order chosen by the clicks and not fall back to the
    // opening one.
    organizer.hide();
    organizer.show();
    EXPECT_EQ(listed(), (std::vector<int>{eva, ana, luis}));

    select({ana});
    EXPECT_TRUE(organizer.ActionDelete->isEnabled());
    EXPECT_TRUE(organizer.btArchiveSave->isEnabled());
    // The capitals still find "Zapata", so the filter ignores case. Ana was selected and is
    // filtered out; the selection moves to Eva, the one row left.
    organizer.search->edSearchFilter->setText("ZAP");
    EXPECT_EQ(listed(), std::vector<int>{eva});
    EXPECT_EQ(organizer.listStudies->selectedStudies(), std::vector<int>{eva});
}

TEST_F(FormStudyOrganizerTest, NothingIsAskedOrDeletedWhileOneOfTheSelectedStudiesIsOpen)
{
    // One open study among the three selected is enough to hold back the whole deletion, including
    // the two that are closed.
    TErgoStudy* open = database->openStudy(luis);
    organizer.show();
    select({ana, luis, eva});
    notifier.expect(ExpectedBox(
        "El estudio seleccionado se encuentra abierto en edición.\nAntes de eliminarlo debe cerrar la ventana "
        "correspondiente."));
    // The notice is the one box scripted here, and no yes/no question is expected after it.
    organizer.ActionDelete->trigger();
    EXPECT_EQ(studyNumbers(), (std::vector<int>{ana, luis, eva}));
    EXPECT_TRUE(std::filesystem::exists(studyFile(ana, ".study")));

    notifier.expect(
        ExpectedBox("El estudio seleccionado se encuentra abierto en edición, ciérrelo y vuelva a intentar"));
    // Saving has the same guard with its own wording. It acts before a file name is asked for,
    // hence the empty list of save requests.
    organizer.ActionArchiveSave->trigger();
    EXPECT_TRUE(dialogs->saveRequests.empty());
    EXPECT_TRUE(database->closeStudy(open));
}

TEST_F(FormStudyOrganizerTest, AConfirmedDeleteRemovesTheFilesAndLeavesTheListsARebuildWouldGive)
{
    organizer.show();
    select({ana, eva});
    // After a No the selection has to survive: the delete button is clicked below without
    // selecting again.
    notifier.expect(asked(MessageAnswer::No));
    organizer.ActionDelete->trigger();
    EXPECT_EQ(studyNumbers(), (std::vector<int>{ana, luis, eva})) << "answered No";

    notifier.expect(asked(MessageAnswer::Yes));
    // Started after the refused attempt, so the counts of one per study belong to the confirmed
    // deletion.
    TraceLines trace;
    organizer.btDelete->click();
    EXPECT_EQ(trace.count("Estudio eliminado Id:" + std::to_string(ana)), 1);
    EXPECT_EQ(trace.count("Estudio eliminado Id:" + std::to_string(eva)), 1);
    for (const char* extension : kStudyExtensions) {
        EXPECT_FALSE(std::filesystem::exists(studyFile(ana, extension))) << extension;
        EXPECT_FALSE(std::filesystem::exists(studyFile(eva, extension))) << extension;
    }
    EXPECT_EQ(listed(), std::vector<int>{luis});
    // Both lists are kept from before the rebuild. Ana's and Eva's patients had no other study and
    // are gone as well, which leaves Luis's alone.
    const std::vector<int> studies = studyNumbers();
    const std::vector<int> patients = patientNumbers();
    EXPECT_EQ(patients, std::vector<int>{luis});

    // Deleting updates the stored lists in place. Rebuilding them must give the same numbers,
    // otherwise the deletion left a stale entry or dropped one too many.
    database->rebuildStudyList();
    database->rebuildPatientList();
    EXPECT_EQ(studyNumbers(), studies);
    EXPECT_EQ(patientNumbers(), patients);
}

// The question names what it would delete: each study's number, patient and date; a long selection its first ten.
TEST_F(FormStudyOrganizerTest, TheDeleteQuestionNamesTheSelectedStudies)
{
    organizer.show();
    select({ana, eva});
    // In the list's order, the latest first.
    const std::string named = std::string(kQuestion) + "\n\nEstudio " + std::to_string(eva) + ": Zapata, Eva - " +
                              dateShown(eva) + "\nEstudio " + std::to_string(ana) + ": Peña, Ana - " + dateShown(ana);
    // Here the whole text has to match, not just its beginning. Answering No keeps both studies
    // for the steps below.
    notifier.expect(ExpectedBox(named, MessageButtons::YesNo, MessageAnswer::No, "Atención"));
    organizer.ActionDelete->trigger();
    EXPECT_TRUE(notifier.allShown());

    // A patient known by one name only is named without a stray comma.
    struct Case {
        const char* name;
        const char* surname;
        const char* shown;
    };
    // With both names the form is "Zapata, Eva". With one of them empty, the other must follow the
    // colon directly and be followed by the dash.
    for (const Case& c : {Case{"session-run", "", ": session-run - "}, Case{"", "Ruiz", ": Ruiz - "}}) {
        const int id = addStudy(c.name, c.surname, "20250101120000");
        organizer.close();
        // A second form is built and shown after the study was added, so its list includes it. The
        // fixture's form is closed first.
        TFormStudyOrganizer listing{nullptr};
        listing.show();
        listing.listStudies->topLevelItem(listing.listStudies->indexOfStudy(id))->setSelected(true);
        notifier.expect(asked(MessageAnswer::No));
        listing.ActionDelete->trigger();
        // The scripted box compared the beginning alone, so the line that names the patient is
        // looked up in the text that was really shown.
        const std::string& question = notifier.lastShown();
        EXPECT_NE(question.find("Estudio " + std::to_string(id) + c.shown), std::string::npos) << question;
        // An empty result means that the deletion worked. The study must go, because the count
        // further down relies on three studies plus ten.
        ASSERT_TRUE(database->deleteStudy(id).empty());
    }

    // Ten more studies make thirteen, three beyond the ten that the question names.
    for (int i = 0; i < 10; ++i)
        addStudy("Otro", "Paciente", "20250101120000");
    organizer.close();
    TFormStudyOrganizer full{nullptr};
    full.show();
    full.listStudies->selectAll();
    notifier.expect(asked(MessageAnswer::No));
    full.ActionDelete->trigger();
    const std::string& question = notifier.lastShown();
    // One break lies inside the fixed text, one makes the empty line, ten begin the study lines
    // and one begins the closing line: thirteen in all.
    EXPECT_EQ(std::count(question.begin(), question.end(), '\n'), 1 + 1 + 10 + 1) << question;
    EXPECT_TRUE(question.ends_with("\ny 3 estudios más")) << question;
}

TEST_F(FormStudyOrganizerTest, ADeleteThatFailsIsToldWithItsReasonAndKeepsTheStudyListed)
{
    // A folder with a file in it where Ana's report file goes resists removal, for root too, as a
    // read-only data folder does for a user.
    const std::string blocker = studyFile(ana, ".report");
    // The file has to go first, because a directory cannot be created under a name that a file
    // holds.
    std::filesystem::remove(blocker);
    std::filesystem::create_directory(blocker);
    std::ofstream(blocker + "/keep") << "x";
    organizer.show();
    // Eva is selected too, to show that the failure on Ana does not stop the other deletion: one
    // notice, one trace line for Eva and none for Ana.
    select({ana, eva});
    notifier.expect(asked(MessageAnswer::Yes));
    notifier.expect(ExpectedBox("No se pudo eliminar el estudio " + std::to_string(ana) + ": no se pudo borrar '" +
                                blocker + "': La carpeta no está vacía."));
    TraceLines trace;
    organizer.ActionDelete->trigger();
    EXPECT_EQ(trace.count("Estudio eliminado Id:" + std::to_string(ana)), 0);
    EXPECT_EQ(trace.count("Estudio eliminado Id:" + std::to_string(eva)), 1);
    // Eva's row is gone and Ana's remains, still ordered from the highest number down.
    EXPECT_EQ(listed(), (std::vector<int>{luis, ana}));
    EXPECT_EQ(studyNumbers(), (std::vector<int>{ana, luis}));
    // The failed deletion must not leave half a study: the files that could have been removed are
    // still there beside the one that could not.
    for (const char* extension : {".study", ".ecg"})
        EXPECT_TRUE(std::filesystem::exists(studyFile(ana, extension))) << extension;
    EXPECT_EQ(patientNumbers(), (std::vector<int>{ana, luis}));
}

TEST_F(FormStudyOrganizerTest, TheProposedArchiveNameNamesThreePatientsAtMost)
{
    // Fills in just the name and surname, which are what these cases vary; the other fields of a
    // row keep their defaults.
    const auto rows = [](std::initializer_list<std::pair<const char*, const char*>> names) {
        std::vector<StudyRow> made;
        for (const auto& [name, surname] : names) {
            made.emplace_back();
            made.back().name = QString::fromUtf8(name);
            made.back().surname = QString::fromUtf8(surname);
        }
        return made;
    };
    struct Case {
        std::vector<StudyRow> rows;
        const char* proposed;
    };
    // Up to three patients are named in brackets. With five, the first three are followed by
    // "_etc". A slash would split the file name into folders, so "Ana/María" becomes "Ana_María".
    const Case cases[] = {
        {rows({{"N1", "S1"}}), "Archivo Zurozidavo_[N1 S1].zip"},
        {rows({{"N1", "S1"}, {"N2", "S2"}}), "Archivo Zurozidavo_[N1 S1]_[N2 S2].zip"},
        {rows({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}}),
         "Archivo Zurozidavo_[A 1]_[B 2]_[C 3]_etc.zip"},
        {rows({{"Ana/María", "Peña"}, {"José", "Gil/Paz"}}), "Archivo Zurozidavo_[Ana_María Peña]_[José Gil_Paz].zip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proposedArchiveName(c.rows).toStdString(), c.proposed);
}

TEST_F(FormStudyOrganizerTest, SavedStudiesComeBackUnderNewNumbersAndACancelledSaveWritesNothing)
{
    const int fourth = addStudy("Juan", "Gil", "20210101080000");
    const int fifth = addStudy("Rosa", "Paz", "20200101080000");
    organizer.show();
    select({ana, luis, eva, fourth, fifth});
    const std::string archive = home_.file("cinco.zip");

    // An empty optional stands for a dialog that the user cancelled.
    dialogs.emplace(std::deque<std::optional<std::string>>{std::nullopt});
    organizer.ActionArchiveSave->trigger();
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    const SaveFileRequest& request = dialogs->saveRequests[0];
    EXPECT_EQ(request.title, "Guardar en archivo");
    EXPECT_EQ(request.filter, "Estudios archivados (*.zip)");
    EXPECT_EQ(request.defaultSuffix, "zip");
    EXPECT_TRUE(request.confirmOverwrite);
    // The names follow the list from the highest number down, not the order of the call to
    // select(): Rosa, Juan and Eva, then "etc" for Luis and Ana.
    EXPECT_EQ(request.proposedName, "Archivo Zurozidavo_[Rosa Paz]_[Juan Gil]_[Eva Zapata]_etc.zip");
    // Even a cancelled save clears the selection, so the studies are selected again for the next
    // attempt.
    EXPECT_TRUE(organizer.listStudies->selectedItems().isEmpty());

    select({ana, luis, eva, fourth, fifth});
    dialogs.emplace(std::deque<std::optional<std::string>>{archive});
    notifier.expect(ExpectedBox("El estudio se guardó en el archivo " + archive));
    organizer.btArchiveSave->click();
    EXPECT_TRUE(organizer.listStudies->selectedItems().isEmpty());
    // The wait cursor must be taken off again, or the whole application would keep showing it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    dialogs.emplace(std::deque<std::optional<std::string>>{archive});
    // The five studies take the numbers fifth + 1 to fifth + 5, and the message gives the last of
    // them.
    notifier.expect(ExpectedBox("Estudio recuperado con el número " + std::to_string(fifth + 5)));
    organizer.btArchiveLoad->click();
    EXPECT_EQ(studyNumbers().size(), 10u) << "all five studies were in the archive";
    EXPECT_EQ(listed().front(), fifth + 5);
    // The archive holds the studies in list order, so Rosa, who had the highest number, comes back
    // first and gets the lowest new one, fifth + 1. A negative index would mean that the study is
    // not listed.
    const int back = organizer.listStudies->indexOfStudy(fifth + 1);
    ASSERT_GE(back, 0);
    EXPECT_EQ(organizer.listStudies->topLevelItem(back)->text(1), "Paz") << "in the order of the list";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FormStudyOrganizerTest, AnArchiveFromElsewhereThatCannotBeLoadedIsToldAndLeavesNothing)
{
    const std::string exported = home_.file("ana.zip");
    StringList one;
    one.add(std::to_string(ana));
    database->exportArchive(one, exported.c_str());
    const std::string whole = readFileBytes(exported);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = home_.file(name);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is returned.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    };
    // Ana's study entry by entry, with other members and another comment.
    const auto crafted = [&](const std::string& name, const std::vector<CraftedZip::Entry>& replaced,
                             const std::string& comment) {
        const std::string path = home_.file(name);
        CraftedZip zip(path);
        for (const char* extension : kStudyExtensions) {
            const std::string entry = entryName(ana, extension);
            // An entry given under one of Ana's own names takes the place of her file, at the same
            // position in the archive.
            const auto other = std::find_if(replaced.begin(), replaced.end(),
                                            [&](const CraftedZip::Entry& e) { return e.name == entry; });
            if (other != replaced.end())
                zip.add(*other);
            else if (std::filesystem::exists(studyFile(ana, extension)))
                zip.add({entry, readFileBytes(studyFile(ana, extension))});
        }
        // Adds the entries that are not Ana's. Those starting with her eight digits were already
        // placed by the loop above and would otherwise appear twice.
        for (const CraftedZip::Entry& entry : replaced)
            if (entry.name.rfind(entryName(ana, ""), 0) != 0) zip.add(entry);
        zip.close(comment);
        return path;
    };
    const std::string named = "[ergoArchive]\nStudyID=" + std::to_string(ana) + "\n";
    const std::string ecg = readFileBytes(studyFile(ana, ".ecg"));
    struct Case {
        const char* what;
        std::string path;
    };
    // Cutting 30 bytes reaches into the end record, which closes a ZIP and takes at least 22
    // bytes. The last case unpacks to 67108865 zero bytes, one more than 64 MiB, yet packs into
    // very little.
    const Case cases[] = {
        {"not a ZIP", write("texto.zip", "esto no es un archivo ZIP")},
        {"truncated", write("cortado.zip", whole.substr(0, whole.size() - 30))},
        {"no comment", crafted("sin-comentario.zip", {}, "")},
        {"a comment that names no study", crafted("sin-estudio.zip", {}, "[ergoArchive]\n")},
        {"an encrypted entry", crafted("cifrado.zip", {{entryName(ana, ".ecg"), ecg, Z_DEFLATED, "secreto"}}, named)},
        {"a decompression bomb",
         crafted("bomba.zip", {{entryName(ana, ".averages"), std::string((64 << 20) + 1, '\0')}}, named)},
    };
    organizer.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> studies = studyNumbers();
        const std::vector<int> patients = patientNumbers();
        std::string text;
        // The import is first called directly to learn its reason, which the form must then repeat
        // word for word. Each archive is thus tried twice, and neither attempt may leave a study
        // or a patient.
        try {
            database->importArchive(c.path.c_str());
            ADD_FAILURE() << "imported";
        } catch (const Exception& failure) {
            text = failure.message();
        }
        dialogs.emplace(std::deque<std::optional<std::string>>{c.path});
        notifier.expect(ExpectedBox("Error al cargar estudio de archivo: " + text));
        TraceLines trace;
        organizer.ActionArchiveLoad->trigger();
        // The trace has no colon before the reason, while the message box does.
        EXPECT_TRUE(trace.has("fStudyOrganizer.Error al cargar estudio de archivo " + text));
        EXPECT_EQ(studyNumbers(), studies);
        EXPECT_EQ(patientNumbers(), patients);
        EXPECT_EQ(listed().size(), studies.size());
    }

    // Names that climb out of the data folder are never read: the study they travel with comes in.
    const std::string climbing = crafted("fuera.zip", {{"../fuera", "x"}, {home_.file("absoluto"), "x"}}, named);
    dialogs.emplace(std::deque<std::optional<std::string>>{climbing});
    // The number is the next one after Eva's, so the refused imports before it used none up.
    notifier.expect(ExpectedBox("Estudio recuperado con el número " + std::to_string(eva + 1)));
    organizer.ActionArchiveLoad->trigger();
    EXPECT_FALSE(std::filesystem::exists(home_.file("absoluto")));

    // The second study of an archive is damaged: the first comes in and is listed.
    const std::string pair =
        crafted("par.zip",
                {{entryName(luis, ".study"), "<ergoStudy version='1' id='2'><patientId>2</pat"},
                 {entryName(luis, ".ecg"), readFileBytes(studyFile(luis, ".ecg"))}},
                "[ergoArchive]\nStudyID=" + std::to_string(ana) + "\nStudyID=" + std::to_string(luis) + "\n");
    std::string text;
    try {
        // This direct call already brings in Ana's copy as eva + 2 before it fails on Luis, whose
        // study text breaks off inside a tag. The load through the form then makes eva + 3.
        database->importArchive(pair.c_str());
    } catch (const Exception& failure) {
        text = failure.message();
    }
    dialogs.emplace(std::deque<std::optional<std::string>>{pair});
    notifier.expect(ExpectedBox("Error al cargar estudio de archivo: " + text));
    organizer.ActionArchiveLoad->trigger();
    EXPECT_EQ(listed().front(), eva + 3) << "the first study, under the number its first load gave back";
}

namespace {

// A database whose archive loads give no study number and raise nothing.
class NothingImportedDatabase : public TVclErgoDatabase {
public:
    // Zero stands for no study number, a result that the form has to treat as a failure although
    // no exception comes.
    int importArchive(const char*) override { return 0; }
};

}  // namespace

TEST_F(FormStudyOrganizerTest, ALoadThatGaveNoStudyAndASaveThatFailedAreToldAsFailures)
{
    organizer.show();
    select({ana});
    // The folder does not exist, so the archive cannot be created. The direct export below
    // supplies the reason that the form is expected to show.
    const std::string nowhere = home_.file("no-existe/archivo.zip");
    std::string text;
    try {
        StringList one;
        one.add(std::to_string(ana));
        database->exportArchive(one, nowhere.c_str());
    } catch (const Exception& failure) {
        text = failure.message();
    }
    // If the export had raised nothing, the text would be empty and the expected message would
    // lack its reason.
    ASSERT_FALSE(text.empty());
    dialogs.emplace(std::deque<std::optional<std::string>>{nowhere});
    notifier.expect(ExpectedBox("Error al guardar estudio en archivo: " + text));
    TraceLines trace;
    organizer.ActionArchiveSave->trigger();
    EXPECT_TRUE(trace.has("fStudyOrganizer.Error al guardar estudio en archivo: " + text));
    EXPECT_TRUE(organizer.listStudies->selectedItems().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The old database is destroyed before the new one is made, so the two never exist at once
    // over the same data. A plain assignment would build the second first.
    database.reset();
    database = std::make_unique<NothingImportedDatabase>();
    // The global pointer still holds the destroyed database and must be set before the form is
    // used again.
    ergoDatabase = database.get();
    dialogs.emplace(std::deque<std::optional<std::string>>{home_.file("vacio.zip")});
    notifier.expect(ExpectedBox("Error al cargar estudio de archivo: El archivo no es válido."));
    organizer.ActionArchiveLoad->trigger();
    // The three studies were on disk all along, so the new database lists them and the failed load
    // adds nothing.
    EXPECT_EQ(listed().size(), 3u);
}

}  // namespace form_study_organizer_test
