/*
 * Runs a modal dialog that proposes an event's description, times and choices and returns what the
 * user accepted. ask copies the proposal into member fields, FormShow fills the controls from
 * them, and FormCloseOk checks the controls, writes the fields back and runs the caller's save
 * before the dialog closes. Earlier descriptions are offered in a sorted list without duplicates,
 * kept in a file of the data folder; those that could not be written there are held in unsaved_.
 */
#include "ui/dialogs/FormEventEditor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "study/ErgoDatabase.h"
#include "study/StudyEdits.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/ScreenSize.h"
#include "ui/common/WidgetTranslation.h"

namespace {

constexpr const char* kDescriptionsFile = "EVENTDESCRIPTIONS.AC";
constexpr const char* kUnit = "TFormEventEditor";

// A group box of radio buttons in the given number of columns, the buttons numbered from 0 in the group.
QGroupBox* radioGroup(const char* name, const char* caption, const QStringList& texts, int columns,
                      QButtonGroup*& group, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto* layout = new QGridLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i], box);
        button->setObjectName(QString("%1_%2").arg(name).arg(i));
        // The id is the index in texts, and FormShow and FormCloseOk rely on it: in rgShowInReport
        // 0 means yes, and in rgAction the id is the action itself. Reordering the texts changes
        // what a choice means.
        group->addButton(button, i);
        layout->addWidget(button, i / columns, i % columns);
    }
    return box;
}

QLineEdit* timeEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Hours, minutes and seconds; the first hour digit may be left out.
    edit->setInputMask("09:99:99;_");
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance("00:00:00") + 16);
    return edit;
}

// What the user typed or pasted as one line of the description file.
QString oneLine(QString text)
{
    // The pair goes first so that "\r\n" gives one blank, not two. A line break left in the text
    // would split the description in two when the file is next read.
    text.replace("\r\n", " ");
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

void showError(const std::string& text)
{
    notifier().showMessage(text, MessageType::Error, MessageButtons::Ok);
}

}  // namespace

TFormEventEditor::TFormEventEditor(QWidget* owner)
    : QDialog(owner), dataFolder(ergoDatabase ? ergoDatabase->getDataFolder() : std::string())
{
    setObjectName("FormEventEditor");
    setWindowTitle("Guardar evento");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    comboHistorial = new QComboBox(this);
    comboHistorial->setObjectName("comboHistorial");
    comboHistorial->setEditable(true);
    comboHistorial->setInsertPolicy(QComboBox::NoInsert);
    comboHistorial->setMinimumWidth(320);
    // completer() is null until the box is editable, so setEditable has to come first.
    comboHistorial->completer()->setCompletionMode(QCompleter::PopupCompletion);
    comboHistorial->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    edStartTime = timeEdit("edStartTime", this);
    edEndTime = timeEdit("edEndTime", this);
    rgShowInReport = radioGroup("rgShowInReport", "¿Ver en el informe?", {"Sí", "No"}, 2, showInReportChoice_, this);
    rgAction = radioGroup("rgAction", "Acción:", {"Guardar", "Imprimir", "Ambas"}, 3, actionChoice_, this);
    auto* btOK = new QPushButton("Aceptar", this);
    btOK->setObjectName("btOK");
    btOK->setDefault(true);
    auto* btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    connect(btOK, &QPushButton::clicked, this, &TFormEventEditor::accept);
    // QDialog sends Escape and the window's close button through reject as well, so they end in
    // the override below just as Cancel does.
    connect(btCancel, &QPushButton::clicked, this, &TFormEventEditor::reject);

    auto* body = new QVBoxLayout(this);
    body->addWidget(new QLabel("Descripción", this));
    body->addWidget(comboHistorial);
    auto* times = new QGridLayout;
    times->addWidget(new QLabel("Inicio", this), 0, 0);
    times->addWidget(new QLabel("Fin", this), 0, 1);
    times->addWidget(edStartTime, 1, 0);
    times->addWidget(edEndTime, 1, 1);
    times->setColumnStretch(2, 1);
    body->addLayout(times);
    body->addWidget(rgShowInReport);
    body->addWidget(rgAction);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    body->addSpacing(8);
    body->addLayout(buttons);
    // Fixed border: the dialog takes the size its texts need, with or without the action group.
    body->setSizeConstraint(QLayout::SetFixedSize);
    // Comes last because the walk reaches only widgets that already exist.
    translateWidgets(this);
}

void TFormEventEditor::showEvent(QShowEvent* event)
{
    runCommand(kUnit, "FormShow", [this] { FormShow(); });
    centreOnPrimaryScreen(*this);
    QDialog::showEvent(event);
}

void TFormEventEditor::FormShow()
{
    Traza::instancia()->imprimir(0, "Muestra el formulario para editar eventos");
    const QString typed = QString::fromStdString(description);
    if (const std::string path = descriptionsPath(); !path.empty()) {
        // Read again at each showing, so lines added to the file meanwhile turn up; when it can't
        // be read, the list stays as it was.
        if (const std::optional<std::string> bytes = readFileContents(path)) {
            // Split at the line feed, with the carriage return taken off below, so both kinds of
            // line end are read. Even an empty file yields one element, which back() needs.
            QStringList lines = QString::fromStdString(encoding::cp1252ToUtf8(*bytes)).split('\n');
            // The line end after the last line starts no line of its own.
            if (lines.back().isEmpty()) lines.removeLast();
            for (QString& line : lines)
                if (line.endsWith('\r')) line.chop(1);
            // Replacing the list by the file's lines alone would drop the descriptions that an
            // earlier write failed to store.
            setDescriptions(lines + unsaved_);
        }
    }
    // Has to follow setDescriptions, which puts back whatever text the box held, perhaps from the
    // last showing; here the proposed description takes its place.
    comboHistorial->setEditText(typed);
    edStartTime->setText(QString::fromStdString(timeOfDayText(startTime)));
    edEndTime->setText(QString::fromStdString(timeOfDayText(endTime)));
    showInReportChoice_->button(showInReport ? 0 : 1)->setChecked(true);
    // button() returns null for an action that matches no id, and then the earlier choice stays
    // checked.
    if (QAbstractButton* chosen = actionChoice_->button(action)) chosen->setChecked(true);
    comboHistorial->setFocus();
}

std::optional<EventEntry> TFormEventEditor::ask(const EventEntry& proposed, bool offerActions,
                                                const std::function<bool(const EventEntry&)>& save)
{
    // A second caller while the dialog is open (a key that reached the window beneath it) gets nothing, and the
    // open entry keeps what it shows and the save its OK runs.
    if (isVisible()) return std::nullopt;
    description = proposed.description;
    startTime = proposed.startTime;
    endTime = proposed.endTime;
    showInReport = proposed.showInReport;
    action = proposed.action;
    // A hidden group still has the proposed action checked, so an entry accepted without the
    // choice on offer carries that action back.
    rgAction->setVisible(offerActions);
    // Holds a reference to the caller's save, valid only while ask runs. The guard below drops it
    // on every way out, exceptions included, so a later call without a save can't run this one.
    // entry() is evaluated at OK, after the fields have been updated.
    if (save) saveOnOk_ = [this, &save] { return save(entry()); };
    const auto forget = qScopeGuard([this] {
        saveOnOk_ = nullptr;
        rgAction->hide();
    });
    if (exec() != QDialog::Accepted) return std::nullopt;
    return entry();
}

std::optional<EventEntry> TFormEventEditor::askEdit(const EventEntry& proposed, bool offerActions, StudyEdits& edits,
                                                    const char* unit,
                                                    const std::function<void(const EventEntry&)>& take)
{
    return ask(proposed, offerActions, [&](const EventEntry& entry) {
        // An entry that does not keep the event makes no edit and counts as success: the dialog
        // closes and the caller still gets the entry.
        if (!entry.keepsEvent()) return true;
        // take runs inside the edit, and a false outcome keeps the dialog open.
        return tellEditOutcome(unit, edits.edit(StudyAspect::Events, [&] { take(entry); }));
    });
}

EventEntry TFormEventEditor::entry() const
{
    return {description, startTime, endTime, showInReport, action};
}

void TFormEventEditor::accept()
{
    // Does not close the dialog by itself: FormCloseOk calls QDialog::accept as its last step, so
    // each early return there leaves the window open with what was typed.
    runCommand(kUnit, "FormClose", [this] { FormCloseOk(); });
}

void TFormEventEditor::reject()
{
    // Nothing typed is read: a half-typed time never keeps the dialog open.
    Traza::instancia()->imprimir(0, "Cierra el formulario para editar eventos - Cancelar");
    QDialog::reject();
}

bool TFormEventEditor::readTime(QLineEdit* field, int& seconds) const
{
    const std::optional<int> typed = displayformat::parseTimeOfDay(field->text());
    if (!typed) {
        showError(translated("La hora ingresada no es válida"));
        field->setFocus();
        return false;
    }
    // Written only for a valid time; after a failure the caller's value is unchanged and the
    // cursor is in the field to mend.
    seconds = *typed;
    return true;
}

void TFormEventEditor::FormCloseOk()
{
    int startSec = 0;
    int endSec = 0;
    // The test stops at the first field that fails, so two bad times give one message, about the
    // start.
    if (!readTime(edStartTime, startSec) || !readTime(edEndTime, endSec)) return;
    // Equal times pass; only an end before the start is refused.
    if (endSec < startSec) {
        showError(translated("La hora de fin no puede ser anterior a la hora de inicio"));
        edEndTime->setFocus();
        return;
    }
    const QString text = oneLine(comboHistorial->currentText());
    // The fields change only from here on, once both times have passed, so a refused time leaves
    // them as they were.
    description = text.toStdString();
    startTime = displayformat::secondsToDays(startSec);
    endTime = displayformat::secondsToDays(endSec);
    showInReport = showInReportChoice_->checkedId() == 0;
    // checkedId() is -1 while no button is checked; that becomes 0, the first action.
    action = std::max(actionChoice_->checkedId(), 0);
    Traza::instancia()->imprimir(0, "Cierra el formulario para editar eventos - Aceptar");
    // Remembered before the save, so the description joins the list even when the save fails; a
    // second OK then finds it there and does not write the file again.
    rememberDescription(text);
    // A save that returns false leaves the dialog open for another try or a cancel; with no save
    // set it closes at once.
    if (saveOnOk_ && !saveOnOk_()) return;
    QDialog::accept();
}

void TFormEventEditor::rememberDescription(const QString& text)
{
    // Case is ignored: with "Dolor" in the list, "dolor" adds nothing and the file is not touched.
    for (int i = 0; i < comboHistorial->count(); ++i)
        if (comboHistorial->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return;
    QStringList items{text};
    for (int i = 0; i < comboHistorial->count(); ++i)
        items << comboHistorial->itemText(i);
    setDescriptions(items + unsaved_);
    const std::string path = descriptionsPath();
    if (path.empty()) return;
    std::string contents;
    for (int i = 0; i < comboHistorial->count(); ++i)
        contents += comboHistorial->itemText(i).toStdString() + "\r\n";
    try {
        // Written in the encoding and with the line ends that FormShow undoes when it reads the
        // file.
        writeFileAtomically(path, encoding::utf8ToCp1252(contents));
        // The list just written already included the unsaved descriptions, so they can be
        // forgotten; an exception above skips this and keeps them.
        unsaved_.clear();
    } catch (const Exception& failure) {
        // The event is the caller's to keep; the description stays offered for the rest of the run.
        unsaved_ << text;
        Traza::instancia()->imprimir(0, std::string(kUnit) + ".Error al guardar: " + failure.message());
        showError(filledIn(translated("No se pudo guardar la lista de descripciones: %s"), {failure.message()}));
    }
}

void TFormEventEditor::setDescriptions(const QStringList& items)
{
    QStringList sorted;
    QSet<QString> seen;
    // Of items that differ only in case the first stays. Callers put unsaved_ last, so a spelling
    // already in the list wins over one still waiting to be saved.
    for (const QString& item : items)
        if (!seen.contains(item.toCaseFolded())) {
            seen.insert(item.toCaseFolded());
            sorted << item;
        }
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    // clear() empties the edit field too, and adding items to an empty box selects the first of
    // them, so the user's text is kept aside and put back at the end.
    const QString typed = comboHistorial->currentText();
    comboHistorial->clear();
    comboHistorial->addItems(sorted);
    comboHistorial->setEditText(typed);
}

std::string TFormEventEditor::descriptionsPath() const
{
    // Never a path relative to whatever the working folder is.
    return dataFolder.empty() ? std::string() : dataFolder + "/" + kDescriptionsFile;
}
