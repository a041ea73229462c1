// The file dialogs on screen, answered through their widgets as a user would:
// what each dialog offers (title, filter, suffix, proposed name, start folder),
// the names they give back, the overwrite question and cancelling.

#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/ModalRunner.h"
#include "support/TempFolder.h"
#include "ui/common/QtFileDialogs.h"

namespace qt_file_dialogs_test {

namespace {

// Holds the dialogs under test and a temporary folder for their files. A dialog call returns only
// when its dialog has closed, so each test sets up a ModalRunner first, whose callback checks and
// answers the dialog while the call waits.
class QtFileDialogsTest : public ::testing::Test {
protected:
    QtFileDialogs dialogs;
    TempFolder folder;

    // The proposed name is a full path, which the dialog has to split: it starts in the path's
    // folder and shows just Informe Peña.pdf in the name field.
    SaveFileRequest reportRequest() const
    {
        SaveFileRequest request;
        request.title = "Guardar informe";
        request.filter = "Documentos PDF (*.pdf)";
        request.defaultSuffix = "pdf";
        request.proposedName = folder.file("Informe Peña.pdf");
        return request;
    }

    // A file that is already there, with its bytes.
    std::string existingFile(const std::string& name, const std::string& bytes = "antes")
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(folder.file(name)) << bytes;
        return folder.file(name);
    }

    // The dialog accepts the name typed into its name field, as the user's Enter does.
    static void typeAndAccept(QFileDialog& dialog, const QString& name)
    {
        // fileNameEdit is the object name of the name field inside Qt's own dialog. findChild
        // gives null where there is no such child, as with a native dialog.
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // QFileDialog declares accept() protected, while QDialog's is public. The call is virtual,
        // so the file dialog's own accept still runs, with its handling of the typed name.
        static_cast<QDialog&>(dialog).accept();
    }
};

std::string fileNameField(QFileDialog& dialog)
{
    return dialog.findChild<QLineEdit*>("fileNameEdit")->text().toStdString();
}

}  // namespace

TEST_F(QtFileDialogsTest, TheSaveDialogOffersTheFilterAndTheProposedNameAndAddsTheSuffix)
{
    ModalRunner<QFileDialog> runner([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Guardar informe");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Documentos PDF (*.pdf)"});
        EXPECT_EQ(dialog.defaultSuffix(), "pdf");
        // Compared as paths, not as strings, so that a different way of writing the separators
        // does not count.
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                  std::filesystem::path(folder.path()));
        EXPECT_EQ(fileNameField(dialog), "Informe Peña.pdf");
        // Typed without an extension: the default suffix makes it resumen.pdf, in the folder the
        // dialog is showing.
        typeAndAccept(dialog, "resumen");
    });
    EXPECT_EQ(dialogs.saveFileName(reportRequest()), folder.file("resumen.pdf"));
    EXPECT_TRUE(runner.answered());
}

// The dialog opens in the folder asked for with the bare name proposed, and its labels are the program's
// (Spanish here, no catalogue loaded), not Qt's English.
TEST_F(QtFileDialogsTest, TheSaveDialogOpensInTheStartFolderWithTheProgramsLabels)
{
    SaveFileRequest request = reportRequest();
    // A bare name carries no folder, so here the start folder alone decides where the dialog
    // opens.
    request.proposedName = "Informe Peña";
    request.startFolder = folder.path();
    ModalRunner<QFileDialog> runner([&](QFileDialog& dialog) {
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                  std::filesystem::path(folder.path()));
        EXPECT_EQ(fileNameField(dialog), "Informe Peña");
        EXPECT_EQ(dialog.labelText(QFileDialog::LookIn).toStdString(), "Buscar en:");
        EXPECT_EQ(dialog.labelText(QFileDialog::FileName).toStdString(), "Nombre de archivo:");
        EXPECT_EQ(dialog.labelText(QFileDialog::FileType).toStdString(), "Tipo de archivo:");
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept).toStdString(), "Guardar");
        EXPECT_EQ(dialog.labelText(QFileDialog::Reject).toStdString(), "Cancelar");
        dialog.reject();
    });
    EXPECT_EQ(dialogs.saveFileName(request), std::nullopt);
    EXPECT_TRUE(runner.answered());
}

TEST_F(QtFileDialogsTest, ReplacingAnExistingFileIsAskedFirstUnlessTheCallerSaysNot)
{
    const std::string existing = existingFile("informe.pdf");
    struct Case {
        bool confirmOverwrite;
        QMessageBox::StandardButton answer;  // NoButton: no question expected
        std::optional<std::string> chosen;
    };
    // No gives no name, Yes gives the existing file, and without confirmation the same file comes
    // back with no question.
    for (const Case& c : {Case{true, QMessageBox::No, std::nullopt}, Case{true, QMessageBox::Yes, existing},
                          Case{false, QMessageBox::NoButton, existing}}) {
        SaveFileRequest request = reportRequest();
        request.confirmOverwrite = c.confirmOverwrite;
        std::string question;
        // Both runners are in place before the call, because the question comes up while
        // saveFileName is still running. The third case expects no question, so this callback
        // should not run then; answered() tells whether it did.
        ModalRunner<QMessageBox> questionRunner([&](QMessageBox& box) {
            question = box.text().toStdString();
            box.button(c.answer)->click();
        });
        ModalRunner<QFileDialog> runner([](QFileDialog& dialog) { typeAndAccept(dialog, "informe.pdf"); });

        EXPECT_EQ(dialogs.saveFileName(request), c.chosen) << "answer " << c.answer;
        EXPECT_EQ(questionRunner.answered(), c.answer != QMessageBox::NoButton) << "answer " << c.answer;
        if (questionRunner.answered()) {
            EXPECT_NE(question.find("informe.pdf"), std::string::npos) << question;
        }
    }
    // The file was chosen twice for replacement, yet it keeps its first bytes: writing is left to
    // the caller.
    EXPECT_EQ(readFileBytes(existing), "antes") << "the dialog only names the file";
}

TEST_F(QtFileDialogsTest, CancellingAnyDialogGivesNoName)
{
    ModalRunner<QFileDialog> save([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.saveFileName(reportRequest()), std::nullopt);
    ModalRunner<QFileDialog> open([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.openFileName("Abrir", "Estudios (*.zip)"), std::nullopt);
    ModalRunner<QFileDialog> folderDialog([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.folderName("Carpeta", folder.path()), std::nullopt);
    // An empty result alone would not prove that a dialog had been shown and cancelled, so each
    // runner is asked too.
    EXPECT_TRUE(save.answered() && open.answered() && folderDialog.answered());
}

TEST_F(QtFileDialogsTest, TheOpenDialogFiltersAndGivesTheChosenFile)
{
    // The file has to exist, because a dialog in ExistingFile mode does not accept a name that is
    // not there.
    const std::string archive = existingFile("estudios.zip");
    ModalRunner<QFileDialog> runner([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Importar estudios");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Archivos de estudios (*.zip)"});
        // No start is passed to this dialog, so the full path is typed and the folder it happens
        // to show does not matter.
        typeAndAccept(dialog, QString::fromStdString(archive));
    });
    EXPECT_EQ(dialogs.openFileName("Importar estudios", "Archivos de estudios (*.zip)"), archive);
}

TEST_F(QtFileDialogsTest, TheOpenDialogStartsOnTheFileGiven)
{
    // Made first, since opening a file stream does not create missing folders.
    std::filesystem::create_directory(folder.file("logos"));
    const std::string logo = existingFile("logos/logo.jpg");
    ModalRunner<QFileDialog> runner([&](QFileDialog& dialog) {
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                  std::filesystem::path(folder.file("logos")));
        // selectedFiles gives full paths, so this checks the folder and the preselected file
        // together.
        EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(logo)});
        // The bare name is resolved against the folder shown, logos, and so gives the same path
        // that was passed in.
        typeAndAccept(dialog, "logo.jpg");
    });
    EXPECT_EQ(dialogs.openFileName("Logo", "Imágenes (*.jpg)", logo), logo);
}

TEST_F(QtFileDialogsTest, TheFolderDialogStartsAtTheFolderGivenAndGivesTheChosenOne)
{
    // The folder has to exist before it can be chosen in Directory mode.
    std::filesystem::create_directory(folder.file("copias"));
    ModalRunner<QFileDialog> runner([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Carpeta de copias");
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(std::filesystem::path(dialog.directory().absolutePath().toStdString()),
                  std::filesystem::path(folder.path()));
        typeAndAccept(dialog, QString::fromStdString(folder.file("copias")));
    });
    EXPECT_EQ(dialogs.folderName("Carpeta de copias", folder.path()), folder.file("copias"));
}

// Qt's list of places is laid out for its English names: "Computer", and in Spanish "Equipo", came out cut.
// Each dialog shows every place's name whole.
TEST_F(QtFileDialogsTest, EveryDialogShowsThePlacesNamesWhole)
{
    // Serves all three dialogs. A name is whole when the visible width of the list is at least the
    // width its row asks for; the dialog is then cancelled.
    const auto placesWhole = [](QFileDialog& dialog) {
        const auto* places = dialog.findChild<QListView*>("sidebar");
        ASSERT_NE(places, nullptr);
        // With no places the loop below would check nothing and the test would pass for no reason.
        ASSERT_GT(places->model()->rowCount(), 0);
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            const QModelIndex place = places->model()->index(row, 0);
            SCOPED_TRACE(place.data().toString().toStdString());
            EXPECT_GE(places->viewport()->width(), places->sizeHintForIndex(place).width());
        }
        dialog.reject();
    };
    ModalRunner<QFileDialog> save(placesWhole);
    // The name given back is of no interest here; the checks run inside the callback while the
    // dialog is open.
    dialogs.saveFileName(reportRequest());
    ModalRunner<QFileDialog> open(placesWhole);
    dialogs.openFileName("Abrir", "Estudios (*.zip)");
    ModalRunner<QFileDialog> folderDialog(placesWhole);
    dialogs.folderName("Carpeta", folder.path());
    EXPECT_TRUE(save.answered() && open.answered() && folderDialog.answered());
}

// A folder's type in the dialog's list is the interface language's word, which Qt's own catalogues lack.
TEST_F(QtFileDialogsTest, AFoldersTypeIsNamedInTheInterfacesLanguage)
{
    std::filesystem::create_directory(folder.file("copias"));
    ModalRunner<QFileDialog> runner([&](QFileDialog& dialog) {
        ASSERT_NE(dialog.iconProvider(), nullptr);
        // Asks the icon provider directly, because Qt's file model takes the text of its type
        // column from there.
        EXPECT_EQ(dialog.iconProvider()->type(QFileInfo(QString::fromStdString(folder.file("copias")))), "Carpeta");
        dialog.reject();
    });
    dialogs.folderName("Carpeta de copias", folder.path());
    EXPECT_TRUE(runner.answered());
}

}  // namespace qt_file_dialogs_test
