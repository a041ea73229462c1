/*
 * Lists the signal files of a folder and imports the selected ones into the database as new
 * studies. Showing the dialog reads the remembered folder from the registry and scans it; choosing
 * another folder scans that one and then stores the choice. The folder label holds the current
 * folder, and the import joins its text to the file name kept in a row, so label and list must
 * change together. An import first looks for studies that already hold the recording, asks about
 * them, and then hands a file pattern to the database. Button and show handlers run through
 * runCommand under this unit's name.
 */
#include "ui/dialogs/FormImport.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/RegistryIniFile.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "storage/EcgHeader.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/WidgetTranslation.h"

namespace {

constexpr const char* kUnit = "TFormImport";
constexpr const char* kRegistryKey = "Software\\Ulvetta\\Ostreline Zozodazavu";
constexpr const char* kSection = "FormImport";
constexpr const char* kLastLocation = "LastLocation";
// The file's name as the file system spells it, which its display may not give back.
constexpr int kFileNameRole = Qt::UserRole;

// Compares the last four characters in lower case, so "A12.ECG" passes as ".ecg". Shorter names
// are refused first, because size() - 4 is unsigned and would wrap to a huge position at which
// substr throws.
bool isSignalFileName(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    // The parameter is unsigned char because tolower is undefined for the negative values that
    // accented letters give where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ecg";
}

// "3, 4, 7".
std::string numberList(const std::vector<int>& numbers)
{
    std::string text;
    // The separator goes before a number once the text holds something, so a single number comes
    // out bare and an empty vector gives an empty text.
    for (int number : numbers)
        text += (text.empty() ? "" : ", ") + std::to_string(number);
    return text;
}

// Turns the label's text back into the bytes the file system uses, the form in which file names
// are kept in the rows, so both can be joined into one path.
std::string folderOf(const QLabel* label)
{
    return QFile::encodeName(label->text()).toStdString();
}

}  // namespace

// Builds the widgets and lays them out, then connects them. translateWidgets comes last, when the
// captions it has to work on exist.
TFormImport::TFormImport(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormImport");
    setWindowTitle("Importar grabaciones de Ostreline Zozodazavu 3");
    setSizeGripEnabled(true);

    btSearch = new QPushButton("Buscar archivos en...", this);
    btSearch->setObjectName("btSearch");
    // Without this a focused button would become the default one, and Enter would press it instead
    // of btImport.
    btSearch->setAutoDefault(false);
    labelImportDir = new QLabel(this);
    labelImportDir->setObjectName("labelImportDir");
    QFont bold = labelImportDir->font();
    bold.setBold(true);
    labelImportDir->setFont(bold);
    // A folder name may hold characters that look like markup. As plain text they show as they
    // are.
    labelImportDir->setTextFormat(Qt::PlainText);
    // A long folder name is cut at the dialog's edge rather than widening it past the screen.
    labelImportDir->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileList = new QTreeWidget(this);
    fileList->setObjectName("fileList");
    fileList->setRootIsDecorated(false);
    // Rows are one line of text, so the view can take one height for the whole list instead of
    // measuring row by row.
    fileList->setUniformRowHeights(true);
    fileList->setAllColumnsShowFocus(true);
    fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileList->setHeaderLabels({"Archivo", "Paciente", "Fecha/hora"});
    fileList->setColumnWidth(0, 100);
    fileList->setColumnWidth(1, 160);
    fileList->setColumnWidth(2, 120);
    btImport = new QPushButton("Importar", this);
    btImport->setObjectName("btImport");
    btImport->setDefault(true);
    btClose = new QPushButton("Cerrar", this);
    btClose->setObjectName("btClose");
    btClose->setAutoDefault(false);

    auto* folder = new QHBoxLayout;
    folder->addWidget(btSearch);
    folder->addWidget(labelImportDir, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btImport);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(folder);
    layout->addWidget(fileList, 1);
    layout->addLayout(buttons);
    resize(480, 360);

    connect(btSearch, &QPushButton::clicked, this,
            [this] { runCommand(kUnit, "btSearchClick", [this] { btSearchClick(); }); });
    connect(btImport, &QPushButton::clicked, this,
            [this] { runCommand(kUnit, "btImportClick", [this] { btImportClick(); }); });
    // A double click imports the whole selection, exactly as the button does, not just the row
    // under the pointer.
    connect(fileList, &QTreeWidget::itemDoubleClicked, this,
            [this] { runCommand(kUnit, "fileListDblClick", [this] { btImportClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    translateWidgets(this);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. They must not rescan, since that would drop the user's selection.
void TFormImport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) runCommand(kUnit, "FormShow", [this] { FormShow(); });
}

void TFormImport::FormShow()
{
    retranslateWidgets(this);
    const RegistryIniFile registry(kRegistryKey);
    // The home folder stands in until a folder has been stored for this user.
    const std::string folder = registry.ReadString(kSection, kLastLocation, QDir::homePath().toStdString());
    labelImportDir->setText(QString::fromStdString(folder));
    labelImportDir->setToolTip(labelImportDir->text());
    scanImportFolder(labelImportDir->text());
}

// Gathers the readable files first, sorts them, and then builds the rows in one go. The list is
// cleared at the start, so a folder without recordings shows empty rather than with the rows of
// the one before.
void TFormImport::scanImportFolder(const QString& folder)
{
    BusyCursor busy;
    fileList->clear();
    struct Listed {
        std::string name;
        EcgHeaderListing header;
    };
    std::vector<Listed> listed;
    // The error_code forms report instead of throwing. A folder that cannot be opened skips the
    // loop, and an error on the way ends it with the files found so far.
    std::error_code error;
    for (std::filesystem::directory_iterator entry(QFile::encodeName(folder).toStdString(), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!isSignalFileName(name)) continue;
        // A file with the right extension whose header gives no listing is left out of the list.
        if (const std::optional<EcgHeaderListing> header = readEcgHeaderListing(entry->path().string()))
            listed.push_back({name, *header});
    }
    // The directory gives its entries in no set order. The comparison is by character code, so
    // "B.ecg" comes before "a.ecg".
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    QList<QTreeWidgetItem*> items;
    for (const Listed& file : listed) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QFile::decodeName(QByteArray::fromStdString(file.name)));
        item->setData(0, kFileNameRole, QByteArray::fromStdString(file.name));
        item->setText(1, QString::fromStdString(file.header.patient));
        // A stamp that cannot be parsed leaves the date column blank; the row stays in the list
        // and can be imported.
        if (const std::optional<TDateTime> date = displayformat::parseStamp(file.header.recordingDateTime))
            item->setText(2, displayformat::shortDateTimeText(*date));
        items.push_back(item);
    }
    // From here the tree owns the items; until this call nothing else would delete them.
    fileList->addTopLevelItems(items);
}

// The new folder is shown and scanned before it is stored, so a registry that refuses the write
// costs the memory of the choice but not the choice itself. Cancelling leaves label, list and
// registry as they were.
void TFormImport::btSearchClick()
{
    const std::optional<std::string> folder =
        fileDialogs().folderName(translated("Seleccione la carpeta con las grabaciones de Ostreline Zurozidavo"), "");
    if (!folder) return;
    labelImportDir->setText(QString::fromStdString(*folder));
    labelImportDir->setToolTip(labelImportDir->text());
    scanImportFolder(labelImportDir->text());
    try {
        RegistryIniFile(kRegistryKey).WriteString(kSection, kLastLocation, *folder);
    } catch (const Exception& failure) {
        const std::string message =
            filledIn(translated("No se pudo guardar la configuración de la ventana: %s"), {failure.message()});
        Traza::instancia()->imprimir(0, message);
        notifier().showMessage(message, MessageType::Warning, MessageButtons::Ok);
    }
}

// Goes through the rows from top to bottom and imports the selected ones one at a time, so a
// failure in one does not stop the rest. The numbers gained are told together at the end.
void TFormImport::btImportClick()
{
    const std::string folder = folderOf(labelImportDir);
    std::vector<int> imported;
    for (int i = 0; i < fileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = fileList->topLevelItem(i);
        if (!item->isSelected()) continue;
        std::string name = item->data(0, kFileNameRole).toByteArray().toStdString();
        const std::string signal = folder + "/" + name;
        // Cuts the extension to build a pattern: "A12.ecg" becomes "A12", and "A12.*" then takes
        // in the companion files. Listed names end in ".ecg", so rfind has a dot to find.
        name.resize(name.rfind('.'));
        if (wantedAgain(signal))
            if (const std::optional<int> number = importRecording(folder + "/" + name + ".*"))
                imported.push_back(*number);
        // The row is deselected whether it was imported, declined or failed, so pressing the
        // button again does not repeat it.
        item->setSelected(false);
    }
    // Each failure was told on its own; nothing imported is no success to announce.
    if (!imported.empty())
        notifier().showMessage(
            filledIn(translated(imported.size() == 1 ? "El estudio ha sido importado con el número %s."
                                                     : "Los estudios han sido importados con los números %s."),
                     {numberList(imported)}),
            MessageType::Information, MessageButtons::Ok);
    fileList->setFocus();
}

// Answers true without asking when no study matches. When the search throws, the list of studies
// stays empty and the answer is true as well.
bool TFormImport::wantedAgain(const std::string& signal) const
{
    std::vector<int> studies;
    try {
        studies = studiesWithRecording(ergoDatabase->getDataFolder(), signal);
    } catch (const Exception& failure) {
        // A data folder that cannot be listed fails the import itself, with its reason.
        Traza::instancia()->imprimir(0, "fImport." + failure.message());
    }
    if (studies.empty()) return true;
    return notifier().showMessage(
               filledIn(
                   translated("La grabación '%s' ya está en la carpeta de datos (estudio %s: mismo paciente, fecha "
                              "de grabación y largo de la señal).\n¿Desea importarla otra vez como un estudio "
                              "nuevo?"),
                   {signal, numberList(studies)}),
               MessageType::Confirmation, MessageButtons::YesNo) == MessageAnswer::Yes;
}

// The number is assigned after importStudyFiles returns, so an import that throws leaves it empty
// and btImportClick does not count it.
std::optional<int> TFormImport::importRecording(const std::string& pattern)
{
    static constexpr GuardTexts kTexts{"Error al cargar estudio de archivo: ", "Error al cargar estudio de archivo: ",
                                       "Error no especificado al cargar estudio de archivo"};
    std::optional<int> number;
    runGuarded("fImport.", kTexts, [&] {
        // Lives inside the guarded function, so it is destroyed on leaving it, by return or by
        // exception, before runGuarded goes on.
        BusyCursor busy;
        number = ergoDatabase->importStudyFiles(pattern.c_str());
    });
    return number;
}
