/*
 * Carries out the delete, archive and restore commands of the study organizer on the studies
 * selected in a list that a search field filters. Buttons and the list's context menu work through
 * shared actions, so enabling an action is enough to enable its button. The delete and save
 * commands take the selected numbers, stop when one of them is open, ask the user, and only then
 * call ergoDatabase. Deleting and loading end by refilling the list with the current filter text,
 * and every refill settles again which actions are enabled.
 */
#include "ui/dialogs/FormStudyOrganizer.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/StringList.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/dialogs/StudyList.h"
#include "ui/dialogs/StudySearch.h"

namespace {

constexpr const char* kUnit = "TFormStudyOrganizer";
// Kept untranslated; both file dialogs pass it through translated() when they open.
constexpr const char* kArchiveFilter = "Estudios archivados (*.zip)";

void trace(const std::string& line)
{
    Traza::instancia()->imprimir(0, line);
}

void tell(const std::string& text)
{
    notifier().showMessage(text, MessageType::Information, MessageButtons::Ok);
}

// The caption of an action without its trailing dots, for its dialog's title.
std::string dialogTitle(const QAction* action)
{
    QString title = action->text();
    // "Guardar en archivo..." becomes "Guardar en archivo".
    while (title.endsWith('.'))
        title.chop(1);
    return title.toStdString();
}

}  // namespace

// "Surname, Name", without the comma when either is empty (a headless test's study may have no surname).
QString patientShown(const StudyRow& row)
{
    if (row.surname.isEmpty() || row.name.isEmpty()) return row.surname + row.name;
    return row.surname + ", " + row.name;
}

// The studies a question is about, one line each: number, patient and date, so the user sees which will go. A long
// selection names its first ten and counts the rest.
std::string namedStudies(const std::vector<StudyRow>& rows)
{
    // Each line starts with its own line break, so the text is appended straight to a question.
    // Twelve rows give ten lines and then "y 2 estudios más", before translation.
    constexpr std::size_t kNamed = 10;
    QString text;
    for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i)
        text += "\n" + translatedText("Estudio") + " " + QString::number(rows[i].id) + ": " + patientShown(rows[i]) +
                " - " + rows[i].dateText;
    if (rows.size() > kNamed)
        text += "\n" + translatedText("y %1 estudios más").arg(static_cast<qulonglong>(rows.size() - kNamed));
    return text.toStdString();
}

QString proposedArchiveName(const std::vector<StudyRow>& rows)
{
    QString name = translatedText("Archivo Zurozidavo");
    for (std::size_t i = 0; i < rows.size() && i < 3; ++i) {
        name += "_[" + rows[i].name + " " + rows[i].surname + "]";
        // A "/" in a patient's name would be read as a folder separator in the proposed file name.
        // The replacement covers the whole name built so far, the translated beginning included.
        name.replace('/', '_');
    }
    if (rows.size() > 3) name += "_etc";
    return name + ".zip";
}

TFormStudyOrganizer::TFormStudyOrganizer(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormStudyOrganizer");
    setWindowTitle("Organizador de estudios");
    setSizeGripEnabled(true);
    setModal(true);

    // The order given here fixes the column positions: the width set below for column 4 is meant
    // for the state, the fifth entry.
    listStudies = new StudyList(
        this, {StudyColumn::number, StudyColumn::surname, StudyColumn::name, StudyColumn::date, StudyColumn::state},
        "--");
    listStudies->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listStudies->setColumnWidth(4, 80);
    // Takes the list it is to work on, so the list has to be created first.
    search = new StudySearch(this, listStudies, kUnit);

    // Makes an action whose handler runs inside runCommand under the action's name plus "Execute",
    // for example "ActionDeleteExecute". The lambda holds its own copy of that string, so the
    // pointer passed on is still valid whenever the action fires.
    const auto makeAction = [this](const char* name, const char* caption, void (TFormStudyOrganizer::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(name);
        const std::string operation = std::string(name) + "Execute";
        connect(action, &QAction::triggered, this, [this, operation, handler] {
            runCommand(kUnit, operation.c_str(), [this, handler] { (this->*handler)(); });
        });
        return action;
    };
    ActionDelete = makeAction("ActionDelete", "Eliminar", &TFormStudyOrganizer::ActionDeleteExecute);
    ActionArchiveSave =
        makeAction("ActionArchiveSave", "Guardar en archivo...", &TFormStudyOrganizer::ActionArchiveSaveExecute);
    ActionArchiveLoad =
        makeAction("ActionArchiveLoad", "Recuperar de archivo...", &TFormStudyOrganizer::ActionArchiveLoadExecute);
    ActionClose = new QAction("Cerrar", this);
    ActionClose->setObjectName("ActionClose");
    connect(ActionClose, &QAction::triggered, this, &QDialog::reject);
    // With this policy Qt builds the context menu from the actions added to the list, so closing,
    // which is not added, is offered by its button alone.
    listStudies->setContextMenuPolicy(Qt::ActionsContextMenu);
    listStudies->addActions({ActionDelete, ActionArchiveSave, ActionArchiveLoad});

    // Ties a button to its action in both directions: a click triggers the action, and a change of
    // the action's text or enabled state is copied to the button. Code that changes the state
    // should therefore touch the action, not the button.
    const auto makeButton = [this](const char* name, QAction* action) {
        auto* button = new QPushButton(action->text(), this);
        button->setObjectName(name);
        // Without this QDialog could take the button as its default, and Enter typed in the search
        // field might start a command such as deleting.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
            button->setText(action->text());
        });
        return button;
    };
    btDelete = makeButton("btDelete", ActionDelete);
    btArchiveSave = makeButton("btArchiveSave", ActionArchiveSave);
    btArchiveLoad = makeButton("btArchiveLoad", ActionArchiveLoad);
    btClose = makeButton("btClose", ActionClose);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btDelete);
    buttons->addWidget(btArchiveSave);
    buttons->addWidget(btArchiveLoad);
    buttons->addStretch();
    buttons->addWidget(btClose);
    layOutStudyDialog(*this, search, listStudies, buttons);

    connect(listStudies, &QTreeWidget::itemSelectionChanged, this, &TFormStudyOrganizer::updateActions);
    // No selection has changed yet, so the first state is set by hand. This has to follow
    // makeButton, whose connections carry the state on to the buttons.
    updateActions();
    translateWidgets(this);
}

void TFormStudyOrganizer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; they must not restart the user's search.
    if (!event->spontaneous()) runCommand(kUnit, "FormShow", [this] { FormShow(); });
}

void TFormStudyOrganizer::FormShow()
{
    // The constructor translates the captions only once, while the window is shown many times, so
    // they are translated again at each show.
    retranslateWidgets(this);
    search->restart();
}

void TFormStudyOrganizer::fillStudyList(const QString& filter)
{
    // The actions are updated explicitly afterwards, so their state fits the refilled list whether
    // or not the refill reported a selection change.
    listStudies->fill(filter);
    updateActions();
}

// Runs after each selection change and each refill. With nothing selected in a writable folder
// only loading is enabled; with a selection in a read-only folder only saving is. Closing is not
// touched.
void TFormStudyOrganizer::updateActions()
{
    const bool selected = !listStudies->selectedItems().isEmpty();
    // A data folder that cannot be written can still be archived from, not deleted from or loaded into.
    const bool writable = ergoDatabase->getReadOnlyReason().empty();
    ActionDelete->setEnabled(selected && writable);
    ActionArchiveSave->setEnabled(selected);
    ActionArchiveLoad->setEnabled(writable);
}

bool TFormStudyOrganizer::anyOpen(const std::vector<int>& studies, const char* message) const
{
    // The first open study ends the search, so the user gets one message however many are open,
    // and the caller gives up the whole selection rather than just that study.
    for (int id : studies) {
        if (ergoDatabase->isStudyOpen(id)) {
            notifier().showMessage(translated(message), MessageType::Warning, MessageButtons::Ok);
            return true;
        }
    }
    return false;
}

// Deletes the selected studies after a question that names them, then the patient records no
// remaining study uses. Nothing is deleted before the user answers Yes.
void TFormStudyOrganizer::ActionDeleteExecute()
{
    const std::vector<int> studies = listStudies->selectedStudies();
    if (studies.empty()) return;
    if (anyOpen(studies,
                "El estudio seleccionado se encuentra abierto en edición.\nAntes de eliminarlo debe cerrar la "
                "ventana correspondiente."))
        return;
    std::vector<StudyRow> rows;
    for (int id : studies)
        rows.push_back(listStudies->row(listStudies->indexOfStudy(id)));
    const MessageAnswer answer = notifier().showMessage(
        translated("ATENCIÓN: se eliminará el ECG y todos los archivos\nasociados al estudio seleccionado. ¿Desea "
                   "eliminar este estudio?") +
            "\n" + namedStudies(rows),
        MessageType::Confirmation, MessageButtons::YesNo, translated("Atención"));
    if (answer != MessageAnswer::Yes) return;
    std::set<int> patients;
    std::string failures;
    // Studies are deleted one by one, and deleteStudy returns an empty text on success. A failure
    // is traced and collected, and the loop goes on with the next study; that study's patient is
    // not put up for deletion.
    for (int id : studies) {
        const std::string failure = ergoDatabase->deleteStudy(id);
        if (!failure.empty()) {
            trace("Estudio no eliminado Id:" + numbertext::formatInt(id) + ": " + failure);
            failures += (failures.empty() ? "" : "\n") + failure;
            continue;
        }
        // The list is refilled only after the loop, so the row of a study just deleted can still
        // be looked up for its patient.
        patients.insert(listStudies->row(listStudies->indexOfStudy(id)).patientId);
        trace("Estudio eliminado Id:" + numbertext::formatInt(id));
    }
    // Each study has a patient record of its own, which would otherwise stay
    // until the next full rebuild of the lists.
    Ergo::StudyData study;
    // Walks the studies still stored and takes their patients off the set, so a record in use is
    // kept. With patients 7 and 9 collected and a remaining study that refers to 9, only 7 is
    // deleted.
    for (bool more = ergoDatabase->getFirstStudy(study); more; more = ergoDatabase->getNextStudy(study))
        patients.erase(study.patientId);
    for (int patient : patients)
        ergoDatabase->deletePatient(patient);
    // Refilled before the failures are shown, so the list behind the message already holds what is
    // left.
    fillStudyList(search->edSearchFilter->text());
    if (!failures.empty()) notifier().showMessage(failures, MessageType::Error, MessageButtons::Ok);
}

void TFormStudyOrganizer::ActionArchiveSaveExecute()
{
    const std::vector<int> studies = listStudies->selectedStudies();
    if (studies.empty()) return;
    if (anyOpen(studies, "El estudio seleccionado se encuentra abierto en edición, ciérrelo y vuelva a intentar"))
        return;
    std::vector<StudyRow> rows;
    for (int id : studies)
        rows.push_back(listStudies->row(listStudies->indexOfStudy(id)));
    SaveFileRequest request;
    request.title = dialogTitle(ActionArchiveSave);
    request.filter = translated(kArchiveFilter);
    request.defaultSuffix = "zip";
    request.proposedName = proposedArchiveName(rows).toStdString();
    request.confirmOverwrite = true;
    // Holds no path when the user cancels; nothing is exported then.
    const std::optional<std::string> path = fileDialogs().saveFileName(request);
    if (path) exportSelected(studies, *path);
    // The selection is dropped after a cancel too, which disables deleting and saving until
    // studies are selected again.
    listStudies->clearSelection();
}

void TFormStudyOrganizer::exportSelected(const std::vector<int>& studies, const std::string& path)
{
    static constexpr GuardTexts kTexts{"Error al guardar estudio en archivo: ", "Error al guardar estudio en archivo: ",
                                       "Error no especificado al guardar estudio en archivo"};
    // The success message is the last step of the guarded block, so an exception from the export
    // skips it.
    runGuarded("fStudyOrganizer.", kTexts, [&] {
        StringList ids;
        for (int id : studies)
            ids.add(numbertext::formatInt(id));
        {
            // The inner block ends the busy cursor before the message waits for the user.
            BusyCursor busy;
            ergoDatabase->exportArchive(ids, path.c_str());
        }
        tell(filledIn(translated("El estudio se guardó en el archivo %s"), {path}));
    });
}

void TFormStudyOrganizer::ActionArchiveLoadExecute()
{
    const std::optional<std::string> path =
        fileDialogs().openFileName(dialogTitle(ActionArchiveLoad), translated(kArchiveFilter));
    // A cancelled file dialog leaves the list as it is, without a refill.
    if (path) importArchive(*path);
}

void TFormStudyOrganizer::importArchive(const std::string& path)
{
    static constexpr GuardTexts kTexts{"Error al cargar estudio de archivo ", "Error al cargar estudio de archivo: ",
                                       "Error no especificado al cargar estudio de archivo"};
    runGuarded("fStudyOrganizer.", kTexts, [&] {
        int number = 0;
        {
            // Limited to the import itself, so the cursor is back to normal before a message
            // appears.
            BusyCursor busy;
            number = ergoDatabase->importArchive(path.c_str());
        }
        // The database raises every failure; a number that is none is one too.
        if (number <= 0) throw Exception(translated("El archivo no es válido."));
        tell(translated("Estudio recuperado con el número ") + numbertext::formatInt(number));
    });
    // Stands outside the guarded block, so the list is also refreshed after a failure that
    // runGuarded has dealt with. The current filter still applies: a restored study that does not
    // match it is not listed.
    fillStudyList(search->edSearchFilter->text());
}
