// The import of recordings over the real database: the folder's rows, with
// foreign files among them, the imports and their failures, and the folder
// remembered per user.

#include "ui/dialogs/FormImport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "platform/Exception.h"
#include "platform/RegistryIniFile.h"
#include "platform/qt/DisplayFormat.h"
#include "storage/EcgHeader.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/StudyFolder.h"

namespace form_import_test {

namespace {

// Drives the import dialog by its own widgets against a real database holding one study, whose
// number is kept in ana. The tests put copies of that study's files into folder under new names,
// store folder in the registry, show the dialog, select rows and click the import button. The
// order matters: the dialog picks up the remembered folder when shown, and the message boxes are
// queued in notifier before the click that raises them. Expected study numbers are counted up from
// ana, because a successful import takes the next number.
constexpr const char* kRegistryKey = "Software\\Ulvetta\\Ostreline Zozodazavu";

// The question before a recording whose signal the data folder already holds.
ExpectedBox alreadyThere(const std::string& file, const std::string& studies, MessageAnswer answer)
{
    // The file is given with its full path, and studies goes in as it stands, so a caller with
    // several matches joins them itself in rising order, as in "1, 2".
    return ExpectedBox("La grabación '" + file + "' ya está en la carpeta de datos (estudio " + studies +
                           ": mismo paciente, fecha de grabación y largo de la señal).\n¿Desea importarla otra vez "
                           "como un estudio nuevo?",
                       MessageButtons::YesNo, answer);
}

// Takes a std::string rather than a C string so that zero bytes inside the contents are written
// too. An existing file is replaced.
void writeBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the dialog scans it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FormImportTest : public StudyFolder {
protected:
    FormImportTest()
    {
        // The body runs after the dialog member is built, so the dialog exists before the study
        // and the folder do. That works because the folder is read on show, not on construction.
        ana = addStudy("Ana", "Peña", "20240305090503");
        std::filesystem::create_directory(folder);
    }

    // Ana's study files in the import folder under the name.
    void copyRecording(const std::string& name, const char* left = nullptr)
    {
        // Extensions the study has no file for are passed over. With left set, that one is skipped
        // as well: copyRecording("b", ".study") gives a recording without its .study file.
        // Wrapping left in a std::string compares the text and not the two pointers. copy_file
        // throws if the target exists, so a name can be used once per test.
        for (const char* extension : kStudyExtensions)
            if (std::filesystem::exists(studyFile(ana, extension)) && (!left || std::string(left) != extension))
                std::filesystem::copy_file(studyFile(ana, extension), folder + "/" + name + extension);
    }

    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.fileList->topLevelItemCount(); ++i)
            names.push_back(dialog.fileList->topLevelItem(i)->text(0).toStdString());
        return names;
    }

    // Sets the state of every row, so an earlier selection is replaced and not added to. A name
    // that is not listed selects nothing and raises no error.
    void selectRows(std::initializer_list<const char*> names)
    {
        for (int i = 0; i < dialog.fileList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = dialog.fileList->topLevelItem(i);
            item->setSelected(std::any_of(names.begin(), names.end(),
                                          [&](const char* name) { return item->text(0) == QString::fromUtf8(name); }));
        }
    }

    std::vector<int> studyNumbers() const { return listedStudyNumbers(*database); }

    // Writes the same section and value that the dialog reads and writes itself. Call it before
    // show(), or the dialog lists another folder.
    void rememberFolder() { RegistryIniFile(kRegistryKey).WriteString("FormImport", "LastLocation", folder); }

    int ana = 0;
    const std::string folder = home_.file("grabaciones");
    // Declared before the dialog, so the notifier and the scripted file dialogs are in place first
    // and are destroyed after it.
    ScriptedNotifier notifier;
    // Optional so that a test can swap in a new script: emplace destroys the old object before it
    // builds the next, and two never exist side by side.
    std::optional<ScriptedFileDialogs> dialogs{std::in_place};
    TFormImport dialog{nullptr};
};

}  // namespace

TEST_F(FormImportTest, TheFolderListsItsStudiesSignalFilesAndPassesOverForeignOnes)
{
    copyRecording("00000012");
    copyRecording("r [1]*? é");
    copyRecording(".oculto");
    // The first 4096 bytes of a real signal file, enough for the dialog to recognise a recording
    // without the rest of the signal.
    const std::string header = readFileBytes(studyFile(ana, ".ecg")).substr(0, 4096);
    writeBytes(folder + "/otro.ecg", "<?xml version=\"1.0\"?><otherProgram><patient/></otherProgram>");
    // The literal is split because \x7f would otherwise take the E as a further hex digit. The
    // length 12 is given because the text holds zero bytes, at which a plain C string would end.
    writeBytes(folder + "/binario.ecg", std::string("\x7f"
                                                    "ELF\x02\x01\x01\0\0\0\x03\0",
                                                    12));
    writeBytes(folder + "/sin-cero.ecg", std::string(5000, '<'));
    writeBytes(folder + "/vacio.ecg", "");
    writeBytes(folder + "/grande.ecg", header);
    // Grown to 2147483648 bytes, one more than a signed 32-bit size can hold, and still expected
    // in the list. The shift is done in 64 bits because 2 << 30 overflows an int.
    std::filesystem::resize_file(folder + "/grande.ecg", std::uint64_t{2} << 30);
    // Opening a pipe for reading normally blocks until a writer comes, so a scan that opened this
    // one like a file would hang the test.
    ASSERT_EQ(::mkfifo((folder + "/tubo.ecg").c_str(), 0600), 0);
    std::filesystem::create_directory_symlink(home_.file(""), folder + "/carpeta.ecg");
    // A regular file that opens but whose every read fails, whoever reads it: the tests may run as root.
    std::filesystem::create_symlink("/proc/self/mem", folder + "/ilegible.ecg");
    // The contents are those of a recording, so the extension alone keeps this file out of the
    // list.
    writeBytes(folder + "/notas.txt", header);
    rememberFolder();

    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Importar grabaciones de Ostreline Zozodazavu 3");
    EXPECT_EQ(dialog.labelImportDir->text().toStdString(), folder);
    EXPECT_TRUE(dialog.labelImportDir->font().bold());
    // Four of the eleven .ecg names pass, sorted by name, with one row per recording however many
    // files it has. Row 1 below is therefore 00000012.ecg.
    EXPECT_EQ(rows(), (std::vector<std::string>{".oculto.ecg", "00000012.ecg", "grande.ecg", "r [1]*? é.ecg"}));
    const QTreeWidgetItem* row = dialog.fileList->topLevelItem(1);
    EXPECT_EQ(row->text(1), "Ana Peña");
    Ergo::StudyData record;
    // Walks the database until record holds Ana's study; the loop has no body because the
    // condition does the work.
    for (bool more = database->getFirstStudy(record); more && record.id != ana; more = database->getNextStudy(record)) {
    }
    const std::optional<TDateTime> recorded = displayformat::parseStamp(record.recordingDateTime);
    EXPECT_EQ(row->text(2), recorded ? displayformat::shortDateTimeText(*recorded) : QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FormImportTest, ARowImportsItsRecordingUnderANewNumberAndStaysListed)
{
    copyRecording("00000012");
    // Read as a wildcard pattern, "r [1]*" would match the neighbour "r 1" and not the file of
    // that very name, so the dialog has to take the name literally.
    copyRecording("r [1]*");
    copyRecording("r 1");
    rememberFolder();
    dialog.show();
    selectRows({"r [1]*.ecg"});
    notifier.expect(alreadyThere(folder + "/r [1]*.ecg", std::to_string(ana), MessageAnswer::Yes));
    notifier.expect(ExpectedBox("El estudio ha sido importado con el número " + std::to_string(ana + 1) + "."));
    dialog.btImport->click();
    EXPECT_EQ(studyNumbers(), (std::vector<int>{ana, ana + 1}));
    EXPECT_EQ(rows().size(), 3u) << "not rescanned";
    EXPECT_TRUE(dialog.fileList->selectedItems().isEmpty());
    EXPECT_EQ(dialog.focusWidget(), dialog.fileList);

    // The same recording again is another study when the user wants it so.
    selectRows({"00000012.ecg"});
    notifier.expect(alreadyThere(folder + "/00000012.ecg", std::to_string(ana) + ", " + std::to_string(ana + 1),
                                 MessageAnswer::Yes));
    notifier.expect(ExpectedBox("El estudio ha sido importado con el número " + std::to_string(ana + 2) + "."));
    dialog.btImport->click();
    // The import has cleared the selection, so the row is chosen again before the double click,
    // which has to import just as the button does.
    selectRows({"00000012.ecg"});
    notifier.expect(alreadyThere(folder + "/00000012.ecg",
                                 std::to_string(ana) + ", " + std::to_string(ana + 1) + ", " + std::to_string(ana + 2),
                                 MessageAnswer::Yes));
    notifier.expect(ExpectedBox("El estudio ha sido importado con el número " + std::to_string(ana + 3) + "."));
    emit dialog.fileList->itemDoubleClicked(dialog.fileList->topLevelItem(0), 0);
    EXPECT_EQ(studyNumbers(), (std::vector<int>{ana, ana + 1, ana + 2, ana + 3}));
}

TEST_F(FormImportTest, ARecordingAlreadyInTheDataFolderIsAskedAboutAndTheNewNumbersAreSaid)
{
    copyRecording("copia");
    copyRecording("otra");
    // The same patient and time, one sample longer: another recording.
    copyRecording("larga");
    // The added bytes change the signal's length, so larga no longer matches Ana's study and no
    // question is queued for it.
    std::ofstream(folder + "/larga.ecg", std::ios::binary | std::ios::app) << std::string(26, '\0');
    rememberFolder();
    dialog.show();
    selectRows({"copia.ecg", "larga.ecg", "otra.ecg"});
    notifier.expect(alreadyThere(folder + "/copia.ecg", std::to_string(ana), MessageAnswer::No));
    notifier.expect(alreadyThere(folder + "/otra.ecg", std::to_string(ana), MessageAnswer::Yes));
    // Copia is declined and uses up no number, so larga becomes ana + 1 and otra ana + 2. With ana
    // at 1 the box names 2 and 3.
    notifier.expect(ExpectedBox("Los estudios han sido importados con los números " + std::to_string(ana + 1) + ", " +
                                std::to_string(ana + 2) + "."));
    dialog.btImport->click();
    EXPECT_EQ(studyNumbers(), (std::vector<int>{ana, ana + 1, ana + 2}));
    // The size tells which file became ana + 1, since larga is the longer one.
    EXPECT_EQ(readFileBytes(studyFile(ana + 1, ".ecg")).size(), readFileBytes(folder + "/larga.ecg").size());

    // Declined, nothing is imported and nothing announced.
    selectRows({"copia.ecg"});
    notifier.expect(
        alreadyThere(folder + "/copia.ecg", std::to_string(ana) + ", " + std::to_string(ana + 2), MessageAnswer::No));
    dialog.btImport->click();
    EXPECT_EQ(studyNumbers().size(), 3u);
}

TEST_F(FormImportTest, OneFailingRecordingIsToldAndTheOthersAreImported)
{
    copyRecording("a");
    copyRecording("b", ".study");
    copyRecording("c");
    rememberFolder();
    std::string text;
    try {
        // The same import is run directly first, to learn the failure text that the dialog has to
        // show. It must leave no study behind, or the numbers below would shift.
        database->importStudyFiles((folder + "/b.*").c_str());
    } catch (const Exception& failure) {
        text = failure.message();
    }
    ASSERT_FALSE(text.empty());
    dialog.show();
    selectRows({"a.ecg", "b.ecg", "c.ecg"});
    notifier.expect(alreadyThere(folder + "/a.ecg", std::to_string(ana), MessageAnswer::Yes));
    notifier.expect(
        alreadyThere(folder + "/b.ecg", std::to_string(ana) + ", " + std::to_string(ana + 1), MessageAnswer::Yes));
    notifier.expect(ExpectedBox("Error al cargar estudio de archivo: " + text));
    // The question for c still names just ana and ana + 1: the failed b has added no study and
    // taken no number.
    notifier.expect(
        alreadyThere(folder + "/c.ecg", std::to_string(ana) + ", " + std::to_string(ana + 1), MessageAnswer::Yes));
    notifier.expect(ExpectedBox("Los estudios han sido importados con los números " + std::to_string(ana + 1) + ", " +
                                std::to_string(ana + 2) + "."));
    TraceLines trace;
    dialog.btImport->click();
    EXPECT_TRUE(trace.has("fImport.Error al cargar estudio de archivo: " + text));
    EXPECT_EQ(studyNumbers().size(), 3u);

    // Nothing imported is not announced as imported.
    selectRows({"b.ecg"});
    notifier.expect(alreadyThere(folder + "/b.ecg",
                                 std::to_string(ana) + ", " + std::to_string(ana + 1) + ", " + std::to_string(ana + 2),
                                 MessageAnswer::Yes));
    notifier.expect(ExpectedBox("Error al cargar estudio de archivo: " + text));
    dialog.btImport->click();
    EXPECT_EQ(studyNumbers().size(), 3u);
}

TEST_F(FormImportTest, TheChosenFolderIsRememberedAndAFailedWriteIsToldWithTheFolderStillListed)
{
    copyRecording("00000012");
    dialog.show();
    EXPECT_EQ(dialog.labelImportDir->text(), QDir::homePath()) << "first use";

    // The answers are used in order: the first click gets nullopt, a cancelled choice, and the
    // second gets the folder.
    dialogs.emplace(std::deque<std::optional<std::string>>{std::nullopt, folder});
    dialog.btSearch->click();
    EXPECT_EQ(dialog.labelImportDir->text(), QDir::homePath()) << "cancelled";
    dialog.btSearch->click();
    EXPECT_EQ(rows(), std::vector<std::string>{"00000012.ecg"});
    EXPECT_EQ(RegistryIniFile(kRegistryKey).ReadString("FormImport", "LastLocation", ""), folder);
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.labelImportDir->text().toStdString(), folder);
    EXPECT_EQ(rows().size(), 1u);

    // A registry that cannot be written.
    const std::string registry = home_.file("registry.ini");
    std::filesystem::remove(registry);
    // A directory in place of the registry file makes the write fail even for root, whom file
    // permissions would not stop.
    std::filesystem::create_directory(registry);
    std::string text;
    try {
        RegistryIniFile(kRegistryKey).WriteString("FormImport", "LastLocation", folder);
    } catch (const Exception& failure) {
        text = failure.message();
    }
    ASSERT_FALSE(text.empty());
    dialogs.emplace(std::deque<std::optional<std::string>>{folder});
    notifier.expect(ExpectedBox("No se pudo guardar la configuración de la ventana: " + text));
    dialog.btSearch->click();
    EXPECT_EQ(dialog.labelImportDir->text().toStdString(), folder);
    EXPECT_EQ(rows().size(), 1u);

    // A remembered folder that is gone: an empty list and no message.
    std::filesystem::remove(registry);
    // The directory had to go first, so that the registry can be a file again and rememberFolder
    // can write to it. The folder is deleted after it has been remembered.
    writeWindowTestSettings();
    rememberFolder();
    std::filesystem::remove_all(folder);
    dialog.hide();
    dialog.show();
    EXPECT_TRUE(rows().empty());
}

}  // namespace form_import_test
