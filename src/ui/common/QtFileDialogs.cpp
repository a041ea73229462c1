#include "ui/common/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().constFirst());
}

std::optional<std::string> QtFileDialogs::openFileName(const std::string& title, const std::string& filter,
                                                       const std::string& startFile)
{
    return chosen(
        QFileDialog::getOpenFileName(QApplication::activeWindow(), text(title), text(startFile), text(filter)));
}

std::optional<std::string> QtFileDialogs::folderName(const std::string& title, const std::string& startFolder)
{
    return chosen(QFileDialog::getExistingDirectory(QApplication::activeWindow(), text(title), text(startFolder)));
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
