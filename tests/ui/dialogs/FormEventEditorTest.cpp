// The event editor as its callers use it: fields set, the dialog shown
// modally and answered, the fields read back; the description list kept in
// the data folder.

#include "ui/dialogs/FormEventEditor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/DisplayFormat.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/dialogs/StudyFolder.h"

namespace form_event_editor_test {

namespace {

// Binary mode keeps CR LF and a lone LF exactly as given on any platform, and trunc removes what
// an earlier case wrote.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

QStringList items(const QComboBox& combo)
{
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts << combo.itemText(i);
    return texts;
}

// Finds the button by its object name, so renaming one in the dialog means changing these tests as
// well.
void click(TFormEventEditor& editor, const char* button)
{
    QTest::mouseClick(editor.findChild<QPushButton*>(button), Qt::LeftButton);
}

// One editor serves a whole test, so runs that follow each other share its fields and its list of
// descriptions. The list's file lies in a temporary folder of the test's own.
class FormEventEditorTest : public ::testing::Test {
protected:
    FormEventEditorTest() { writeWindowTestSettings(); }

    // Shows the editor with the event's fields and lets answer work it; the dialog's result.
    int run(const std::string& description, double startSec, double endSec,
            const std::function<void(TFormEventEditor&)>& answer)
    {
        editor.description = description;
        // The fields hold times as fractions of a day, so 330 s goes in as 330 / 86400.
        editor.startTime = displayformat::secondsToDays(startSec);
        editor.endTime = displayformat::secondsToDays(endSec);
        // Set for each run, since an earlier OK may have cleared it. The action is not touched
        // here; a test that needs one sets it first.
        editor.showInReport = true;
        // Has to exist before exec, which does not return until the dialog has closed.
        ModalRunner<TFormEventEditor> runner(answer);
        const int result = editor.exec();
        // Without this, a callback that never ran would pass, with none of its checks made.
        EXPECT_TRUE(runner.answered());
        return result;
    }

    // OK with the description typed over the proposed one.
    int saveWith(const QString& typed)
    {
        // Both times are 0, which OK accepts as an event of no duration, so just the description
        // matters.
        return run("", 0, 0, [&](TFormEventEditor& dialog) {
            dialog.comboHistorial->setEditText(typed);
            click(dialog, "btOK");
        });
    }

    // The tests expect an empty string from here when no list has been written.
    std::string descriptionsFile() const { return readFileBytes(folder.file("EVENTDESCRIPTIONS.AC")); }

    TempFolder folder;
    TFormEventEditor editor{nullptr};
    ScriptedNotifier notifier;

    // Replaces the folder the editor took when it was built, so a test starts with no description
    // file unless it writes one.
    void SetUp() override { editor.dataFolder = folder.path(); }
};

}  // namespace

TEST_F(FormEventEditorTest, ShowsTheCallersFieldsAndGivesBackTheUsersEntriesWithOk)
{
    TraceLines trace;
    editor.action = 2;
    // 345.4996 s is 5 min 45.4996 s, so the end shows as 00:05:45. Rounding to milliseconds first
    // would give 345.500, and rounding that to seconds could show 46.
    const int result = run("Dolor", 330, 345.4996, [](TFormEventEditor& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Guardar evento");
        EXPECT_EQ(dialog.comboHistorial->currentText(), "Dolor");
        EXPECT_EQ(dialog.edStartTime->text(), "00:05:30");
        EXPECT_EQ(dialog.edEndTime->text(), "00:05:45");
        // Button 0 stands for showInReport true and button 1 for false, as the check after the run
        // confirms.
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rgShowInReport_0")->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rgAction_2")->isChecked());
        // The focus of an editable combo box may be found on the box or on the line edit inside
        // it, so either will do.
        EXPECT_TRUE(dialog.focusWidget() == dialog.comboHistorial ||
                    dialog.focusWidget() == dialog.comboHistorial->lineEdit());
        dialog.comboHistorial->setEditText("Mareo");
        dialog.edEndTime->setText("01:02:03");
        dialog.findChild<QRadioButton*>("rgShowInReport_1")->setChecked(true);
        dialog.findChild<QRadioButton*>("rgAction_1")->setChecked(true);
        click(dialog, "btOK");
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(editor.description, "Mareo");
    // Whole seconds, exactly: 00:05:30 is 330 s and shows again as 00:05:30.
    EXPECT_EQ(displayformat::daysToSeconds(editor.startTime), 330);
    // 01:02:03 is 3600 + 120 + 3 = 3723 s.
    EXPECT_EQ(displayformat::daysToSeconds(editor.endTime), 3723);
    EXPECT_FALSE(editor.showInReport);
    EXPECT_EQ(editor.action, 1);
    EXPECT_EQ(trace.count("Muestra el formulario para editar eventos"), 1);
    EXPECT_EQ(trace.count("Cierra el formulario para editar eventos - Aceptar"), 1);
    EXPECT_EQ(trace.count("Cierra el formulario para editar eventos - Cancelar"), 0);
}

// A caller proposes its entry and gets the typed one back: the save it gives sees each OK's entry and keeps the
// dialog open while it fails; the action choice shows only for the caller that offers it, and only while asked.
TEST_F(FormEventEditorTest, AskShowsTheProposedEntryAndGivesBackWhatWasAccepted)
{
    // Collects the description of each save tried, the failed one included.
    std::vector<std::string> saved;
    std::optional<EventEntry> accepted;
    {
        // The block ends this runner before the second ask, whose dialog needs a different answer.
        ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) {
            EXPECT_EQ(dialog.comboHistorial->currentText(), "Dolor");
            EXPECT_EQ(dialog.edStartTime->text(), "00:01:00");
            EXPECT_TRUE(dialog.rgAction->isVisible());
            EXPECT_TRUE(dialog.findChild<QRadioButton*>("rgAction_2")->isChecked());
            dialog.comboHistorial->setEditText("Mareo");
            dialog.findChild<QRadioButton*>("rgAction_1")->setChecked(true);
            click(dialog, "btOK");
            // The click is handled before mouseClick returns, so the save has already run and
            // failed by now.
            EXPECT_TRUE(dialog.isVisible()) << "the first save failed";
            dialog.comboHistorial->setEditText("Mareo leve");
            click(dialog, "btOK");
        });
        accepted = editor.ask({"Dolor", displayformat::secondsToDays(60), displayformat::secondsToDays(90), true, 2},
                              true, [&](const EventEntry& entry) {
                                  saved.push_back(entry.description);
                                  // The first call finds one entry and returns false, the second
                                  // finds two and returns true, so the second OK closes the
                                  // dialog.
                                  return saved.size() > 1;
                              });
        EXPECT_TRUE(runner.answered());
    }
    ASSERT_TRUE(accepted);
    EXPECT_EQ(saved, (std::vector<std::string>{"Mareo", "Mareo leve"}));
    EXPECT_EQ(accepted->description, "Mareo leve");
    EXPECT_EQ(displayformat::daysToSeconds(accepted->startTime), 60);
    EXPECT_EQ(displayformat::daysToSeconds(accepted->endTime), 90);
    EXPECT_EQ(accepted->action, 1);
    // The dialog is closed, so isVisible() would be false in any case. isVisibleTo tells whether
    // the group would show together with the dialog, that is, whether ask has hidden it again.
    EXPECT_FALSE(editor.rgAction->isVisibleTo(&editor));

    ModalRunner<TFormEventEditor> cancel([](TFormEventEditor& dialog) {
        EXPECT_FALSE(dialog.rgAction->isVisible());
        click(dialog, "btCancel");
    });
    // A cancelled ask gives back no entry, and the action choice stays hidden because the second
    // argument is false.
    EXPECT_FALSE(editor.ask({}, false, [](const EventEntry&) {
        ADD_FAILURE() << "a cancel saves nothing";
        return true;
    }));
    EXPECT_TRUE(cancel.answered());
}

// A second ask while the dialog is open (a key reaching the window beneath it) gets nothing and leaves the open
// entry, its action choice and the save its OK runs as they were.
TEST_F(FormEventEditorTest, AnAskWhileTheDialogIsOpenChangesNothingOfTheOpenOne)
{
    std::vector<std::string> saved;
    // Starts filled, so finding it empty afterwards proves that the nested ask ran and returned
    // nothing.
    std::optional<EventEntry> nested{EventEntry{}};
    ModalRunner<TFormEventEditor> runner([&](TFormEventEditor& dialog) {
        // Differs from the open entry in each field and offers no action choice, so anything it
        // changed would show in the checks below.
        nested = dialog.ask({"Otro", 0, 0, false, 0}, false, [&](const EventEntry&) {
            ADD_FAILURE() << "the second caller's save ran";
            return true;
        });
        EXPECT_TRUE(dialog.rgAction->isVisible());
        // This OK has to run the save of the first caller, which records Dolor.
        click(dialog, "btOK");
    });
    const std::optional<EventEntry> accepted =
        editor.ask({"Dolor", displayformat::secondsToDays(60), displayformat::secondsToDays(90), true, 2}, true,
                   [&](const EventEntry& entry) {
                       saved.push_back(entry.description);
                       return true;
                   });
    EXPECT_TRUE(runner.answered());
    EXPECT_FALSE(nested);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->description, "Dolor");
    EXPECT_EQ(displayformat::daysToSeconds(accepted->startTime), 60);
    EXPECT_EQ(accepted->action, 2);
    EXPECT_EQ(saved, (std::vector<std::string>{"Dolor"}));
}

TEST_F(FormEventEditorTest, CancelEscapeAndTheCloseBoxCloseWhateverTheTimesHold)
{
    // Each way of closing has a name for the failure message and the step that does it.
    const std::pair<const char*, std::function<void(TFormEventEditor&)>> ways[] = {
        {"Cancelar", [](TFormEventEditor& dialog) { click(dialog, "btCancel"); }},
        {"Esc", [](TFormEventEditor& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"close box", [](TFormEventEditor& dialog) { dialog.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        // A new trace for each way, so the counts below are of this run alone.
        TraceLines trace;
        const int result = run("Dolor", 60, 90, [&](TFormEventEditor& dialog) {
            dialog.comboHistorial->setEditText("Otra cosa");
            dialog.edStartTime->clear();
            // The start field has the focus while it holds an unfinished time, so closing must
            // work from inside it too.
            dialog.edStartTime->setFocus();
            QTest::keyClicks(dialog.edStartTime, "2");
            EXPECT_EQ(dialog.edStartTime->displayText(), "2_:__:__");
            // The mask fills the places not typed with underscores. This start and the end
            // 25:00:00 are both no valid time, yet neither may hold up a cancel.
            dialog.edEndTime->setText("25:00:00");
            way.second(dialog);
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(result, QDialog::Rejected);
        // The typed description and times are dropped: the fields still hold what the caller set.
        EXPECT_EQ(editor.description, "Dolor");
        EXPECT_EQ(displayformat::daysToSeconds(editor.startTime), 60);
        EXPECT_EQ(displayformat::daysToSeconds(editor.endTime), 90);
        EXPECT_EQ(trace.count("Cierra el formulario para editar eventos - Cancelar"), 1);
        EXPECT_EQ(trace.count("Cierra el formulario para editar eventos - Aceptar"), 0);
    }
    // None of the three ways put the typed description into the file.
    EXPECT_EQ(descriptionsFile(), "");
}

TEST_F(FormEventEditorTest, OkRefusesTimesThatAreNoTimeOfDayOrEndBeforeTheStartKeepingEveryEntry)
{
    struct Case {
        const char* start;
        const char* end;
        const char* message;
        const char* focused;
    };
    // 25 is no hour and 75 is no minute, and 00:00:09 is one second before the start. The last
    // column names the field that must get the focus, so the user can correct it at once.
    const Case cases[] = {
        {"25:00:00", "00:00:10", "La hora ingresada no es válida", "edStartTime"},
        {"00:00:10", "00:75:00", "La hora ingresada no es válida", "edEndTime"},
        {"00:00:10", "00:00:09", "La hora de fin no puede ser anterior a la hora de inicio", "edEndTime"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + std::string(" ") + c.end);
        // Registered before the run, because the message comes up during the click on OK.
        notifier.expect(ExpectedBox(c.message));
        const int result = run("Dolor", 0, 0, [&](TFormEventEditor& dialog) {
            dialog.comboHistorial->setEditText("Mareo");
            dialog.edStartTime->setText(c.start);
            dialog.edEndTime->setText(c.end);
            dialog.findChild<QRadioButton*>("rgShowInReport_1")->setChecked(true);
            click(dialog, "btOK");
            // A refused OK leaves the dialog open, and the checks after this one show that no
            // entry was lost.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.focusWidget()->objectName(), c.focused);
            EXPECT_EQ(dialog.comboHistorial->currentText(), "Mareo");
            EXPECT_EQ(dialog.edStartTime->text(), c.start);
            EXPECT_EQ(dialog.edEndTime->text(), c.end);
            EXPECT_TRUE(dialog.findChild<QRadioButton*>("rgShowInReport_1")->isChecked());
        });
        // The callback does not close the dialog, so Rejected shows that the OK did not go
        // through.
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(editor.description, "Dolor");
        EXPECT_TRUE(notifier.allShown());
    }
    EXPECT_EQ(descriptionsFile(), "");
}

TEST_F(FormEventEditorTest, AnEndEqualToTheStartIsAnEventOfNoDuration)
{
    // Only an end before the start is refused; 0 and 0 are equal and come back as exactly 0.
    EXPECT_EQ(run("", 0, 0, [](TFormEventEditor& dialog) { click(dialog, "btOK"); }), QDialog::Accepted);
    EXPECT_EQ(editor.startTime, 0);
    EXPECT_EQ(editor.endTime, 0);
}

TEST_F(FormEventEditorTest, ANewDescriptionIsListedOnceIgnoringCaseSortedInTheNextDropDownAndTheFile)
{
    // Five entries but three descriptions: the second and the last differ from earlier ones in
    // case alone, the last in an accented letter. The spelling entered first is the one kept.
    for (const char* typed : {"Dolor precordial", "DOLOR PRECORDIAL", "Ángor", "disnea", "ángor"})
        EXPECT_EQ(saveWith(QString::fromUtf8(typed)), QDialog::Accepted) << typed;

    // Case does not count in the order, so disnea comes before Dolor, while the accented initial
    // comes after both. C1 is Á in Windows-1252.
    EXPECT_EQ(descriptionsFile(), "disnea\r\nDolor precordial\r\n\xC1ngor\r\n");
    run("", 0, 0, [](TFormEventEditor& dialog) {
        EXPECT_EQ(items(*dialog.comboHistorial), QStringList({"disnea", "Dolor precordial", "Ángor"}));
        EXPECT_EQ(dialog.comboHistorial->currentText(), "");
    });
}

TEST_F(FormEventEditorTest, TheDescriptionFileIsWindows1252WithCrLfByteForByte)
{
    // The literal is split after D1 because a hex escape takes in the hex digits that follow it,
    // and the letter a is one.
    writeBytes(folder.file("EVENTDESCRIPTIONS.AC"),
               "Pe\xD1"
               "a\r\ncaf\xE9\r\n");
    EXPECT_EQ(saveWith("Cuesta 5 €"), QDialog::Accepted);
    // The old entries are written back with the same bytes, now in sorted order, and the euro sign
    // takes the single byte 80.
    EXPECT_EQ(descriptionsFile(),
              "caf\xE9\r\nCuesta 5 \x80\r\nPe\xD1"
              "a\r\n");
}

TEST_F(FormEventEditorTest, AnEmptyDescriptionIsStoredOnceAsAnEmptyLine)
{
    EXPECT_EQ(saveWith(""), QDialog::Accepted);
    EXPECT_EQ(saveWith(""), QDialog::Accepted);
    EXPECT_EQ(saveWith("Mareo"), QDialog::Accepted);
    // The empty description sorts first, so the file begins with a bare line end; saving it a
    // second time added none.
    EXPECT_EQ(descriptionsFile(), "\r\nMareo\r\n");
    EXPECT_EQ(editor.description, "Mareo");
}

TEST_F(FormEventEditorTest, APastedLineBreakBecomesABlankSoTheFileKeepsOneDescriptionALine)
{
    // CR LF gives one blank, not two, and the lone LF gives one as well.
    EXPECT_EQ(saveWith("Dolor\r\nprecordial\nal subir"), QDialog::Accepted);
    EXPECT_EQ(editor.description, "Dolor precordial al subir");
    EXPECT_EQ(descriptionsFile(), "Dolor precordial al subir\r\n");
}

TEST_F(FormEventEditorTest, DescriptionFilesOfAnyShapeAreReadAsWindows1252Lines)
{
    struct Case {
        const char* name;
        std::string bytes;
        QStringList expected;
    };
    const std::string longLine(10000, 'x');
    std::string manyLines;
    // Counting from 10000 gives each number five digits, so the order as text is also the order as
    // numbers: linea 10000 comes first and linea 19999 last.
    for (int i = 0; i < 10000; ++i)
        manyLines += "linea " + std::to_string(10000 + i) + "\n";
    const Case cases[] = {
        {"LF only", "b\na\n", {"a", "b"}},
        {"mixed ends, no end on the last line", "b\r\na\nc", {"a", "b", "c"}},
        {"empty lines give the empty description once", "a\r\n\r\n\r\nb\r\n", {"", "a", "b"}},
        {"a byte-order mark is three Windows-1252 characters", "\xEF\xBB\xBFuno\r\n", {"ï»¿uno"}},
        {"bytes above 0x7F", "\x80\xD1\xE9\r\n", {"€Ñé"}},
        {"a line of 10,000 characters", longLine + "\r\n", {QString::fromStdString(longLine)}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same editor goes through all the cases, so the list has to be read again from the
        // file at each showing.
        writeBytes(folder.file("EVENTDESCRIPTIONS.AC"), c.bytes);
        // The callback does not press OK, so escrito stands in the field but is added neither to
        // the list nor to the file.
        run("escrito", 0, 0, [&](TFormEventEditor& dialog) {
            EXPECT_EQ(items(*dialog.comboHistorial), c.expected);
            EXPECT_EQ(dialog.comboHistorial->currentText(), "escrito");
        });
    }
    writeBytes(folder.file("EVENTDESCRIPTIONS.AC"), manyLines);
    run("", 0, 0, [](TFormEventEditor& dialog) {
        // Stops here if the count is wrong, before the items are read by their index.
        ASSERT_EQ(dialog.comboHistorial->count(), 10000);
        EXPECT_EQ(dialog.comboHistorial->itemText(0), "linea 10000");
        EXPECT_EQ(dialog.comboHistorial->itemText(9999), "linea 19999");
    });
}

TEST_F(FormEventEditorTest, ADescriptionFileThatCannotBeWrittenStillClosesWithTheEvent)
{
    // A folder where the new file is to be renamed: refused even to root.
    std::filesystem::create_directory(folder.file("EVENTDESCRIPTIONS.AC"));
    TraceLines trace;
    // The message names the file and ends with the system's reason, which for a folder in the
    // file's place is Es una carpeta.
    notifier.expect(ExpectedBox("No se pudo guardar la lista de descripciones: No se pudo guardar el archivo '" +
                                editor.dataFolder + "/EVENTDESCRIPTIONS.AC': Es una carpeta"));

    // The failed list does not cost the user the event: OK still closes the dialog and the
    // description is given back.
    EXPECT_EQ(saveWith("Dolor"), QDialog::Accepted);
    EXPECT_EQ(editor.description, "Dolor");
    EXPECT_TRUE(notifier.allShown());
    EXPECT_EQ(trace.count("Cierra el formulario para editar eventos - Aceptar"), 1);
    // Offered for the rest of the run; offered once, and not written again while it cannot be.
    run("", 0, 0, [](TFormEventEditor& dialog) {
        // Nothing can be read from a folder of that name, so this entry comes from what the
        // program kept in memory.
        EXPECT_EQ(items(*dialog.comboHistorial), QStringList({"Dolor"}));
        click(dialog, "btCancel");
    });
}

TEST_F(FormEventEditorTest, TheDescriptionsLieInTheDatabasesDataFolder)
{
    DataHome home;
    TVclErgoDatabase database;
    // The editor's constructor reads this global. It is set just for the construction and cleared
    // at once, because database is a local and the pointer must not outlive it.
    ergoDatabase = &database;
    TFormEventEditor withDatabase(nullptr);
    ergoDatabase = nullptr;
    // Checked after the global was cleared, so the folder was taken while the editor was being
    // built.
    EXPECT_EQ(withDatabase.dataFolder, database.getDataFolder());
    EXPECT_FALSE(withDatabase.dataFolder.empty());
}

TEST_F(FormEventEditorTest, WithoutADataFolderNothingIsWrittenBesideTheWorkingFolder)
{
    // The test needs the global unset, or the editor would be given a data folder.
    ASSERT_EQ(ergoDatabase, nullptr);
    TempFolder workingFolder;
    const std::filesystem::path previous = std::filesystem::current_path();
    // With an empty data folder, a file name alone would be resolved against the working folder.
    // An empty one is made current so that a stray file would be noticed.
    std::filesystem::current_path(workingFolder.path());
    TFormEventEditor withoutFolder(nullptr);
    EXPECT_EQ(withoutFolder.dataFolder, "");
    withoutFolder.description = "";
    ModalRunner<TFormEventEditor> runner([](TFormEventEditor& dialog) {
        dialog.comboHistorial->setEditText("Dolor");
        click(dialog, "btOK");
    });
    EXPECT_EQ(withoutFolder.exec(), QDialog::Accepted);
    // The working folder belongs to the whole process, so it is put back before the temporary one
    // is removed at the end of the test.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(workingFolder.path()));
    // Still offered for the run.
    ModalRunner<TFormEventEditor> next(
        [](TFormEventEditor& dialog) { EXPECT_EQ(items(*dialog.comboHistorial), QStringList({"Dolor"})); });
    withoutFolder.exec();
}

}  // namespace form_event_editor_test
