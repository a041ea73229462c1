#include "ui/common/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QListView>
#include <algorithm>
#include <utility>

#include "platform/Translator.h"

namespace {

std::optional<std::string> chosen(const QString& name)
{
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// Qt lays its list of places out for the English names; a longer name ("Computer", "Equipo") came out cut.
// The list is kept as wide as its widest place. A native dialog has no such list and is left alone.
void showPlacesWhole(QFileDialog& dialog)
{
    auto* places = dialog.findChild<QListView*>("sidebar");
    if (!places) return;
    int widest = 0;
    for (int row = 0; row < places->model()->rowCount(); ++row)
        widest = std::max(widest, places->sizeHintForIndex(places->model()->index(row, 0)).width());
    places->setMinimumWidth(widest + 2 * places->frameWidth());
}

// Qt's own catalogues have no Spanish for a folder's type: "Folder" stood in the Spanish list.
class TranslatedTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir() && !info.isRoot()) return QString::fromStdString(translated("Carpeta"));
        return QFileIconProvider::type(info);
    }
};

std::optional<std::string> run(QFileDialog& dialog)
{
    static TranslatedTypes types;
    dialog.setIconProvider(&types);
    showPlacesWhole(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

}  // namespace

std::optional<std::string> QtFileDialogs::saveFileName(const SaveFileRequest& request)
{
    const QString start = request.startFolder.empty()
                              ? text(request.proposedName)
                              : QDir(text(request.startFolder)).filePath(text(request.proposedName));
    QFileDialog dialog(QApplication::activeWindow(), text(request.title), start, text(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog speaks English without Qt's translations installed: its labels come from ours.
    for (const auto& [label, source] : {std::pair{QFileDialog::LookIn, "Buscar en:"},
                                        {QFileDialog::FileName, "Nombre de archivo:"},
                                        {QFileDialog::FileType, "Tipo de archivo:"},
                                        {QFileDialog::Accept, "Guardar"},
                                        {QFileDialog::Reject, "Cancelar"}})
        dialog.setLabelText(label, QString::fromStdString(translated(source)));
    dialog.setDefaultSuffix(text(request.defaultSuffix));
    if (!request.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return run(dialog);
}

std::optional<std::string> QtFileDialogs::openFileName(const std::string& title, const std::string& filter,
                                                       const std::string& startFile)
{
    QFileDialog dialog(QApplication::activeWindow(), text(title), text(startFile), text(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog);
}

std::optional<std::string> QtFileDialogs::folderName(const std::string& title, const std::string& startFolder)
{
    QFileDialog dialog(QApplication::activeWindow(), text(title), text(startFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return run(dialog);
}

namespace {
QtFileDialogs qtFileDialogs;
FileDialogs* current = &qtFileDialogs;
}  // namespace

FileDialogs& fileDialogs()
{
    return *current;
}

void setFileDialogs(FileDialogs* dialogs)
{
    current = dialogs ? dialogs : &qtFileDialogs;
}
