/*
 * Edits the protocol library: the user picks a type, then a protocol, and changes a working copy
 * that reaches the database only when it is saved. The path into the copy runs from the type to
 * the list of names, to the chosen protocol, to the controls and stage rows. User edits mark the
 * copy modified, and whatever would replace it first asks to save, drop or stay. Program changes
 * to the two lists are made with their signals blocked, so that they do not start that path again.
 * Confirming also checks the protocol and stores its name and type as the remembered choice.
 */
#include "ui/settings/FrameProtocolEdit.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "study/StageDuration.h"
#include "study/StageOrder.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameRampConfig.h"
#include "ui/settings/RampPatient.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/ShownNumber.h"

namespace {

constexpr const char* kUnit = "TFrameProtocolEdit";
constexpr const char* kCaption = "Atención";

const char* const kNotValid =
    "El protocolo no es válido.\n\nLos protocolos de ergómetro o cinta deben consistir de una etapa de reposo, "
    "seguido de una o más etapas de esfuerzo, seguido de una o más etapas de recuperación.\n\nLos protocolos "
    "genéricos pueden consistir en una única etapa de reposo.";

// The translation of a text with value in place of its "%s".
std::string translatedWith(const char* text, const std::string& value)
{
    return filledIn(translated(text), {value});
}

// The translation of a question's two halves, the second formatted with name.
std::string question(const char* head, const char* tail, const QString& name)
{
    // The halves are translated separately and the name goes only into the second: "¿Desea
    // eliminar el protocolo" and " '%s'?" with P1 give "¿Desea eliminar el protocolo 'P1'?" when
    // no translation applies.
    return translated(head) + translatedWith(tail, name.toStdString());
}

MessageAnswer ask(const std::string& text, MessageButtons buttons)
{
    return notifier().showMessage(text, MessageType::Confirmation, buttons, translated(kCaption));
}

// "protocol/type" as one of the four types; anything else is the first.
int storedType(const std::string& text)
{
    // The number must take up the whole text and lie between 0 and 3: "2" gives 2, while "", "2x"
    // and "7" all give 0. The result is therefore usable as an index of the type list.
    int type = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), type);
    if (error != std::errc() || end != text.data() + text.size() || type < 0 || type > 3) return 0;
    return type;
}

QString phaseText(int phase)
{
    return QString::fromUtf8(TErgoProtocolStage::phaseName(phase));
}

QAction* action(const char* name, const char* text, QObject* parent)
{
    auto* result = new QAction(text, parent);
    result->setObjectName(name);
    return result;
}

// The button takes its text and enabled state from the action and follows later changes, so the
// other methods update only the action.
QToolButton* actionButton(QAction* action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

TFrameProtocolEdit::TFrameProtocolEdit(TFormProtocolStageEdit* stageEditor, QWidget* parent)
    : ProtocolFrame(parent), stageEditor_(stageEditor)
{
    setObjectName("FrameProtocolEdit");

    cbTypeList = new QComboBox(this);
    cbTypeList->setObjectName("cbTypeList");
    // The position of an entry is the protocol type itself: it becomes currentType_, is compared
    // with the type constants and is stored in "protocol/type". Entries must not be reordered or
    // sorted.
    cbTypeList->addItems({"Cinta", "Ergómetro", "ECG", "Genérico"});
    markTranslatableItems(cbTypeList);
    cbProtocolList = new QComboBox(this);
    cbProtocolList->setObjectName("cbProtocolList");
    cbProtocolList->setMinimumWidth(200);
    auto* nameGroup = new QGroupBox("Nombre:", this);
    edProtocolName = new QLineEdit(nameGroup);
    edProtocolName->setObjectName("edProtocolName");
    (new QVBoxLayout(nameGroup))->addWidget(edProtocolName);

    rgProtocolMode = new QGroupBox("Modo", this);
    rgProtocolMode->setObjectName("rgProtocolMode");
    modeButtons = new QButtonGroup(this);
    auto* modeLayout = new QHBoxLayout(rgProtocolMode);
    const char* modes[] = {"Etapas", "Rampa"};
    // The button ids are the mode values handed to the protocol, so the captions must stay in the
    // order of the mode constants.
    for (int i = 0; i < 2; ++i) {
        auto* button = new QRadioButton(modes[i], rgProtocolMode);
        modeButtons->addButton(button, i);
        modeLayout->addWidget(button);
    }
    modeButtons->button(TErgoProtocol::STAGE)->setChecked(true);
    // The mode can be chosen only while a new protocol is being made. ActionNewProtocolExecute()
    // enables the group and loadChosenProtocol() disables it again.
    rgProtocolMode->setEnabled(false);
    cbAutoPrint = new QCheckBox("Impresión automática", this);
    cbAutoPrint->setObjectName("cbAutoPrint");
    setHint(cbAutoPrint, "Imprime automáticamente al finalizar cada etapa");

    ActionNewProtocol = action("ActionNewProtocol", "Nuevo", this);
    ActionDeleteProtocol = action("ActionDeleteProtocol", "Eliminar", this);
    ActionSaveProtocol = action("ActionSaveProtocol", "Guardar", this);
    ActionSaveProtocol->setEnabled(false);
    ActionAddStage = action("ActionAddStage", "Agregar etapa #1", this);
    ActionEditStage = action("ActionEditStage", "Modificar etapa", this);
    ActionDeleteStage = action("ActionDeleteStage", "Eliminar etapa", this);

    lvStages = new QTreeWidget(this);
    lvStages->setObjectName("lvStages");
    lvStages->setRootIsDecorated(false);
    lvStages->setSelectionMode(QAbstractItemView::SingleSelection);
    lvStages->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvStages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The context menu is made of the list's own actions, the same three the buttons below use, so
    // captions and enabled states agree in both places.
    lvStages->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvStages->addActions({ActionAddStage, ActionEditStage, ActionDeleteStage});
    // Every column of a treadmill protocol at its starting width, without a horizontal scroll bar.
    lvStages->setMinimumWidth(640);
    tsStages = new QWidget(this);
    tsStages->setObjectName("tsStages");
    auto* stageLayout = new QVBoxLayout(tsStages);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    stageLayout->addWidget(lvStages);
    auto* stageButtons = new QHBoxLayout;
    for (QAction* stageAction : {ActionAddStage, ActionEditStage, ActionDeleteStage})
        stageButtons->addWidget(actionButton(stageAction, tsStages));
    stageLayout->addLayout(stageButtons);
    tsRamp = new QWidget(this);
    tsRamp->setObjectName("tsRamp");
    FrameRampConfig1 = new TFrameRampConfig(tsRamp);
    auto* rampLayout = new QVBoxLayout(tsRamp);
    rampLayout->setContentsMargins(0, 0, 0, 0);
    rampLayout->addWidget(FrameRampConfig1);
    pages = new QStackedWidget(this);
    pages->addWidget(tsStages);
    pages->addWidget(tsRamp);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel("Tipo", this), 0, 0);
    top->addWidget(cbTypeList, 1, 0);
    top->addWidget(new QLabel("Protocolo", this), 0, 1);
    top->addWidget(cbProtocolList, 1, 1);
    // The mode beside the name and the automatic printing under it, so the dialog fits a 600-pixel screen.
    top->addWidget(rgProtocolMode, 2, 0);
    top->addWidget(nameGroup, 2, 1);
    top->addWidget(cbAutoPrint, 3, 1);
    top->setColumnStretch(1, 1);
    auto* protocolButtons = new QVBoxLayout;
    for (QAction* protocolAction : {ActionNewProtocol, ActionDeleteProtocol, ActionSaveProtocol})
        protocolButtons->addWidget(actionButton(protocolAction, this));
    protocolButtons->addStretch();
    auto* header = new QHBoxLayout;
    header->addLayout(top, 1);
    header->addLayout(protocolButtons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(pages, 1);

    // Makes a slot that runs one method through runCommand() under the given operation name. The
    // slot takes no arguments, so it fits signals of any signature; handlers read the state of the
    // controls instead of the signal's values.
    const auto command = [this](const char* operation, void (TFrameProtocolEdit::*handler)()) {
        return [this, operation, handler] { runCommand(kUnit, operation, [this, handler] { (this->*handler)(); }); };
    };
    connect(cbTypeList, &QComboBox::currentIndexChanged, this,
            command("cbTypeListChange", &TFrameProtocolEdit::cbTypeListChange));
    connect(cbProtocolList, &QComboBox::currentIndexChanged, this,
            command("cbProtocolListChange", &TFrameProtocolEdit::cbProtocolListChange));
    connect(ActionSaveProtocol, &QAction::triggered, this,
            command("ActionSaveProtocolExecute", &TFrameProtocolEdit::ActionSaveProtocolExecute));
    connect(ActionNewProtocol, &QAction::triggered, this,
            command("ActionNewProtocolExecute", &TFrameProtocolEdit::ActionNewProtocolExecute));
    connect(ActionDeleteProtocol, &QAction::triggered, this,
            command("ActionDeleteProtocolExecute", &TFrameProtocolEdit::ActionDeleteProtocolExecute));
    connect(ActionAddStage, &QAction::triggered, this,
            command("ActionAddStageExecute", &TFrameProtocolEdit::ActionAddStageExecute));
    connect(ActionEditStage, &QAction::triggered, this,
            command("ActionEditStageExecute", &TFrameProtocolEdit::ActionEditStageExecute));
    connect(ActionDeleteStage, &QAction::triggered, this,
            command("ActionDeleteStageExecute", &TFrameProtocolEdit::ActionDeleteStageExecute));
    connect(lvStages, &QTreeWidget::itemDoubleClicked, this,
            command("lvStagesDblClick", &TFrameProtocolEdit::ActionEditStageExecute));
    connect(lvStages, &QTreeWidget::itemSelectionChanged, this,
            command("lvStagesSelectItem", &TFrameProtocolEdit::updateStageActionCaptions));
    // idClicked comes from the user's clicks and not from setChecked(), so showProtocol() can set
    // the mode without entering the handler.
    connect(modeButtons, &QButtonGroup::idClicked, this,
            command("rgProtocolModeClick", &TFrameProtocolEdit::rgProtocolModeClick));
    // A change by the user marks the protocol modified; the focus alone does not.
    connect(cbAutoPrint, &QCheckBox::clicked, this, command("cbAutoPrintClick", &TFrameProtocolEdit::cbAutoPrintClick));
    // textChanged also follows setText(), but setText() clears the edit's own modified flag.
    // Typing therefore marks the protocol modified, while a name written by the frame marks it
    // unmodified.
    connect(edProtocolName, &QLineEdit::textChanged, this, [this] {
        runCommand(kUnit, "edProtocolNameChange", [this] { setModified(edProtocolName->isModified()); });
    });

    translateWidgets(this);
    // Comes after translateWidgets() because it writes captions that are already translated and
    // carry a stage number.
    updateStageActionCaptions();
}

// The patient is kept as a plain pointer and may be null; the frame tests it before each use of
// its own. The object must outlive its use here, or be replaced by another call.
void TFrameProtocolEdit::setPatient(IRampPatient* patient)
{
    patient_ = patient;
    FrameRampConfig1->setPatient(patient);
}

void TFrameProtocolEdit::resetForPatient()
{
    FrameRampConfig1->resetForPatient();
}

// The unit names are kept as members because the same ones must be used to read a stage's values,
// to label them and to write them back. Mixing units between these steps would change the stored
// numbers.
void TFrameProtocolEdit::readWorkingUnits()
{
    speedUnits_ = ergoDatabase->readConfig("workingUnits/treadmillSpeed");
    inclineUnits_ = ergoDatabase->readConfig("workingUnits/treadmillIncline");
    workloadUnits_ = ergoDatabase->readConfig("workingUnits/ergometerWorkload");
}

// The flag and the save action are changed together here, so the button is enabled exactly when
// there is something to settle.
void TFrameProtocolEdit::setModified(bool modified)
{
    modified_ = modified;
    ActionSaveProtocol->setEnabled(modified);
}

// Restores the remembered type and protocol. The units come first because filling the stage rows
// uses them, and pending edits are dropped without a question. applyType() loads the first
// protocol of the type; the remembered one is then loaded over it only if it is in the list and is
// not already that entry. A remembered name that no longer exists leaves the first protocol
// chosen.
void TFrameProtocolEdit::loadSettings()
{
    readWorkingUnits();
    setModified(false);
    const int type = storedType(ergoDatabase->readConfig("protocol/type"));
    {
        const QSignalBlocker blocker(cbTypeList);
        cbTypeList->setCurrentIndex(type);
    }
    applyType();
    const QString name = QString::fromStdString(ergoDatabase->readConfig("protocol/name"));
    const int entry = cbProtocolList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0 && entry != cbProtocolList->currentIndex()) {
        {
            const QSignalBlocker blocker(cbProtocolList);
            cbProtocolList->setCurrentIndex(entry);
        }
        loadChosenProtocol();
    }
}

void TFrameProtocolEdit::cbTypeListChange()
{
    // The list already shows the new type here, while currentType_ still holds the old one, so a
    // save made while settling works on the old type. If the user stays, the old entry is put back
    // with signals blocked; otherwise this method would run again and repeat the question.
    if (modified_ && !settlePendingChanges()) {
        const QSignalBlocker blocker(cbTypeList);
        cbTypeList->setCurrentIndex(currentType_);
        return;
    }
    applyType();
}

void TFrameProtocolEdit::applyType()
{
    currentType_ = cbTypeList->currentIndex();
    newMode_ = modeButtons->checkedId();
    newAutoPrint_ = cbAutoPrint->isChecked();
    // Filling leaves no entry chosen. The first one is then selected silently and loaded by one
    // direct call, so the protocol is not loaded twice. A type without protocols gives index -1,
    // and the load runs with an empty name.
    fillProtocolList();
    {
        const QSignalBlocker blocker(cbProtocolList);
        cbProtocolList->setCurrentIndex(cbProtocolList->count() > 0 ? 0 : -1);
    }
    loadChosenProtocol();
    emit typeListChange(currentType_);
}

// The choice is read before settling because a save refills the list and would lose it. If the
// user stays, the entry of the edited protocol is selected again; a new protocol that was never
// saved has no entry, so the list then shows none.
void TFrameProtocolEdit::cbProtocolListChange()
{
    const QString chosen = cbProtocolList->currentIndex() >= 0 ? cbProtocolList->currentText() : QString();
    if (modified_ && !settlePendingChanges()) {
        selectProtocolEntry(protocolName_);
        return;
    }
    // A save answered Yes leaves the list on the saved protocol: the user still chose this one.
    selectProtocolEntry(chosen);
    loadChosenProtocol();
}

// True means that the caller may replace or leave the protocol. Yes depends on the save, which can
// itself be refused or fail. No clears only the flag, and protocol_ keeps the edits until
// something else is loaded. Any other answer counts as staying.
bool TFrameProtocolEdit::settlePendingChanges()
{
    const MessageAnswer answer =
        ask(question("¿Desea guardar los cambios realizados en el protocolo", " '%s'?", protocolName_),
            MessageButtons::YesNoCancel);
    if (answer == MessageAnswer::Yes) return saveProtocol();
    if (answer != MessageAnswer::No) return false;
    setModified(false);
    return true;
}

void TFrameProtocolEdit::fillProtocolList()
{
    std::vector<QString> names;
    // The type's names are fetched one after another until a null ends them, and each is copied
    // into a QString before the next is asked for.
    for (const char* name = ergoDatabase->getFirstProtocolName(currentType_); name;
         name = ergoDatabase->getNextProtocolName(currentType_))
        names.push_back(QString::fromUtf8(name));
    // Case is ignored in the order, and the stable sort keeps names that differ only in case in
    // the order the database gave them.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QSignalBlocker blocker(cbProtocolList);
    cbProtocolList->clear();
    for (const QString& name : names)
        cbProtocolList->addItem(name);
    // Adding the first item to an empty combo box selects it, so the selection is cleared again
    // and the caller decides what is chosen.
    cbProtocolList->setCurrentIndex(-1);
}

void TFrameProtocolEdit::selectProtocolEntry(const QString& name)
{
    const QSignalBlocker blocker(cbProtocolList);
    // The match is exact, so "p1" does not select "P1". A name that is not in the list gives -1
    // and clears the selection.
    cbProtocolList->setCurrentIndex(cbProtocolList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Makes the list's current entry the edited protocol and discards whatever was in protocol_.
// storedAs_ remembers the name and type under which it was found, or nothing if it was not found;
// mayReplace() uses this to tell saving a protocol over itself from overwriting another. The
// signal goes out last, when all controls show the new protocol.
void TFrameProtocolEdit::loadChosenProtocol()
{
    setModified(false);
    protocolName_ = cbProtocolList->currentIndex() >= 0 ? cbProtocolList->currentText() : QString();
    const std::string name = protocolName_.toStdString();
    if (ergoDatabase->getProtocol(name.c_str(), protocol_))
        storedAs_ = StoredAs{name, protocol_.getType()};
    else
        storedAs_.reset();
    showProtocolName();
    showProtocol();
    // The ramp settings are fitted to the patient again only when a ramp is shown and the
    // patient's data have changed, so they are otherwise left alone.
    if (protocol_.getMode() == TErgoProtocol::RAMP && patient_ && patient_->patientDataChanged())
        FrameRampConfig1->resetForPatient();
    rgProtocolMode->setEnabled(false);
    emit protocolListChange(protocolName_);
}

void TFrameProtocolEdit::showProtocolName()
{
    // The frame's own write leaves the protocol unmodified.
    edProtocolName->setText(protocolName_);
}

void TFrameProtocolEdit::showProtocol()
{
    // A mode without a button leaves the previous button checked.
    if (QAbstractButton* button = modeButtons->button(protocol_.getMode())) button->setChecked(true);
    cbAutoPrint->setChecked(protocol_.getAutoPrint());
    // These two are the starting values of the next new protocol, so "Nuevo" continues with the
    // mode and automatic printing of the protocol last shown, or with what the user clicked since.
    newMode_ = protocol_.getMode();
    newAutoPrint_ = protocol_.getAutoPrint();
    showPage();
    fillStageList();
}

void TFrameProtocolEdit::showPage()
{
    pages->setCurrentWidget(protocol_.getMode() == TErgoProtocol::RAMP ? tsRamp : tsStages);
}

// Rebuilds the rows from protocol_, in stage order, so that a row number is always a stage index.
// The columns depend on the type: seven for a treadmill, six for an ergometer and five otherwise.
// The cells of each row are added under the same conditions and in the same order as the columns;
// a change to one needs the same change to the other.
void TFrameProtocolEdit::fillStageList()
{
    const bool treadmill = currentType_ == TErgoProtocol::TREADMILL;
    const bool ergometer = currentType_ == TErgoProtocol::ERGOMETER;
    struct Column {
        const char* caption;
        int width;
    };
    std::vector<Column> columns = {{"Id", 25}, {"Etapa", 120}, {"Duración", 70}};
    if (treadmill) columns.insert(columns.end(), {{"Velocidad", 80}, {"Inclinación", 80}});
    if (ergometer) columns.push_back({"Carga de trabajo", 120});
    columns.insert(columns.end(), {{"Comentario/descripción", 160}, {"Imprime", 60}});

    lvStages->setUpdatesEnabled(false);
    lvStages->clear();
    lvStages->setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const Column& column : columns)
        captions << translatedText(column.caption);
    // The captions are set before the widths because the header's size hint depends on them: a
    // translated caption wider than the preset width widens its column.
    lvStages->setHeaderLabels(captions);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i)
        lvStages->setColumnWidth(i, std::max(columns[i].width, lvStages->header()->sectionSizeHint(i)));

    const QString speedUnits = QString::fromStdString(speedUnits_);
    const QString inclineUnits = QString::fromStdString(inclineUnits_);
    const QString workloadUnits = QString::fromStdString(workloadUnits_);
    const QString dose = translatedText("Dosis");
    // Stages are numbered within their phase: phases 0, 1, 1, 2 are shown as 1º, 1º, 2º and 1º. A
    // phase outside 0 to 2 would overrun this array, so its cell stays empty and nothing is
    // counted.
    int ordinals[3] = {0, 0, 0};
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < protocol_.getStageCount(); ++i) {
        const TErgoProtocolStage& stage = protocol_.getStage(i);
        QStringList cells;
        cells << QString::number(i + 1);
        const int phase = stage.getPhase();
        cells << (phase >= 0 && phase < 3 ? QString("%1º ").arg(++ordinals[phase]) + translatedText(phaseText(phase))
                                          : QString());
        cells << QString::fromStdString(formatStageDuration(stage.getDuration()));
        if (treadmill) {
            // The protocol is asked for the value in the working unit, so number and unit name
            // always belong together.
            cells << shownNumber(stage.getParameter("speed", speedUnits_.c_str()), 1) + ' ' + speedUnits;
            cells << shownNumber(stage.getParameter("incline", inclineUnits_.c_str()), 1) + ' ' + inclineUnits;
        }
        if (ergometer)
            cells << shownNumber(stage.getParameter("workload", workloadUnits_.c_str()), 1) + ' ' + workloadUnits;
        const QString comment = QString::fromUtf8(stage.getComment());
        // Only a leading "Dosis" is translated, and the 5 is its length: "Dosis 10" keeps " 10"
        // after the translated word. The stored comment is not changed, and the stage editor shows
        // it as it stands.
        cells << (comment.startsWith("Dosis") ? dose + comment.mid(5) : comment);
        cells << translatedText(stage.getPrintStage() ? "Sí" : "No");
        rows << new QTreeWidgetItem(cells);
    }
    lvStages->addTopLevelItems(rows);
    lvStages->setUpdatesEnabled(true);
    // Called directly because the number of rows, and with it the number in the add caption, can
    // change without any change of selection.
    updateStageActionCaptions();
}

// Gives the index of the selected stage, or -1 when none is selected. Only one row can be
// selected, so the first is enough.
int TFrameProtocolEdit::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = lvStages->selectedItems();
    return selected.isEmpty() ? -1 : lvStages->indexOfTopLevelItem(selected.front());
}

// The captions say where an action will work, counting from 1. With row 2 selected, adding is
// offered as inserting at #3, before that stage; with nothing selected and four rows, it is
// offered as adding #5 at the end. Modifying and deleting need a selection.
void TFrameProtocolEdit::updateStageActionCaptions()
{
    const int row = selectedRow();
    if (row >= 0) {
        const QString number = QString::number(row + 1);
        ActionAddStage->setText(translatedText("Insertar etapa #") + number);
        ActionEditStage->setText(translatedText("Modificar etapa #") + number);
        ActionDeleteStage->setText(translatedText("Eliminar etapa #") + number);
    } else {
        ActionAddStage->setText(translatedText("Agregar etapa #") + QString::number(lvStages->topLevelItemCount() + 1));
    }
    ActionEditStage->setEnabled(row >= 0);
    ActionDeleteStage->setEnabled(row >= 0);
}

bool TFrameProtocolEdit::isProtocolValid() const
{
    return isStageOrderValid(protocol_);
}

bool TFrameProtocolEdit::stagesAcceptable()
{
    // A ramp passes without a look at its stages, because buildRampStages() makes them from the
    // ramp settings. For stage mode, the empty protocol is tested first so that it gets its own,
    // shorter message.
    if (protocol_.getMode() != TErgoProtocol::STAGE) return true;
    if (protocol_.getStageCount() == 0) {
        showRefusal("Debe crear alguna etapa para el protocolo");
        return false;
    }
    if (!isProtocolValid()) {
        notifier().showMessage(translated(kNotValid), MessageType::Warning, MessageButtons::Ok, translated(kCaption));
        return false;
    }
    return true;
}

// Asks only when another protocol would be lost. If "P1" was loaded, saving it as "P1" goes ahead
// silently, but renaming it to an existing "P2" asks first. A new protocol has no storedAs_, so
// any name already in use brings up the question.
bool TFrameProtocolEdit::mayReplace(const std::string& name)
{
    TErgoProtocol stored;
    if (!ergoDatabase->getProtocol(name.c_str(), stored)) return true;
    if (storedAs_ && storedAs_->name == name && storedAs_->type == stored.getType()) return true;
    return ask(translatedWith("Ya existe un protocolo con el nombre '%s'. ¿Desea reemplazarlo?", name),
               MessageButtons::YesNo) == MessageAnswer::Yes;
}

// The checks run from the name to the stages to the replacement, and each can stop the save before
// anything has been written. False leaves the protocol edited and still marked modified, which
// settlePendingChanges() passes on as a reason to stay.
bool TFrameProtocolEdit::saveProtocol()
{
    const QString name = edProtocolName->text().trimmed();
    if (name.isEmpty()) {
        showRefusal("Debe ingresar un nombre para el protocolo");
        edProtocolName->setFocus();
        return false;
    }
    if (!stagesAcceptable()) return false;
    const std::string stored = name.toStdString();
    if (!mayReplace(stored)) return false;
    // The new name is given to a copy, so a failed save leaves protocol_ as it was.
    TErgoProtocol saved = protocol_;
    saved.setName(stored.c_str());
    try {
        ergoDatabase->saveProtocol(stored.c_str(), saved);
    } catch (const Exception& failure) {
        Traza::instancia()->imprimir(0, "fProtocolEdit.Error al guardar el protocolo: " + failure.message());
        notifier().showMessage(failure.message(), MessageType::Error, MessageButtons::Ok);
        return false;
    }
    protocol_ = saved;
    protocolName_ = name;
    storedAs_ = StoredAs{stored, saved.getType()};
    setModified(false);
    // The list is refilled because the name may be new or sorted elsewhere, and its entry is
    // selected again. The protocol is then read back, so the controls show what the database
    // returns and the mode is locked.
    fillProtocolList();
    selectProtocolEntry(name);
    loadChosenProtocol();
    return true;
}

void TFrameProtocolEdit::ActionSaveProtocolExecute()
{
    saveProtocol();
}

// Reuses protocol_ as an empty protocol of the current type, with the mode and automatic printing
// last in use. Nothing is stored until the user saves, so no list entry is selected and storedAs_
// is empty.
void TFrameProtocolEdit::ActionNewProtocolExecute()
{
    if (modified_ && !settlePendingChanges()) return;
    {
        const QSignalBlocker blocker(cbProtocolList);
        cbProtocolList->setCurrentIndex(-1);
    }
    protocolName_ = translatedText("Protocolo nuevo");
    storedAs_.reset();
    protocol_.clearStages();
    protocol_.setType(currentType_);
    protocol_.setMode(newMode_);
    protocol_.setAutoPrint(newAutoPrint_);
    protocol_.setName(protocolName_.toStdString().c_str());
    showProtocol();
    showProtocolName();
    rgProtocolMode->setEnabled(true);
    // Must follow showProtocolName(): writing the name there fires textChanged, which would clear
    // the modified mark again.
    setModified(true);
    edProtocolName->setFocus();
    if (protocol_.getMode() == TErgoProtocol::RAMP) FrameRampConfig1->resetForPatient();
    emit protocolListChange(protocolName_);
}

void TFrameProtocolEdit::ActionDeleteProtocolExecute()
{
    if (ask(question("¿Desea eliminar el protocolo", " '%s'?", protocolName_), MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return;
    // A failed deletion returns before the list or the name is touched, so the protocol stays
    // chosen.
    try {
        ergoDatabase->deleteProtocol(protocolName_.toStdString().c_str());
    } catch (const Exception& failure) {
        Traza::instancia()->imprimir(0, "fProtocolEdit.Error al eliminar el protocolo: " + failure.message());
        notifier().showMessage(failure.message(), MessageType::Error, MessageButtons::Ok);
        return;
    }
    setModified(false);
    fillProtocolList();
    // Nothing is chosen now; the edited protocol keeps what was deleted until another is chosen.
    protocolName_.clear();
    storedAs_.reset();
    showProtocolName();
    emit protocolListChange(protocolName_);
}

void TFrameProtocolEdit::ActionAddStageExecute()
{
    // The one editor serves every stage and keeps the values of its last use, so all its fields
    // are set here, also those the current type does not show.
    TFormProtocolStageEdit& editor = *stageEditor_;
    editor.protocolType = currentType_;
    editor.phase = TErgoProtocolStage::REST;
    editor.duration = 60;
    editor.speed = editor.incline = editor.workload = editor.mets = 0;
    editor.comment.clear();
    editor.print = false;
    editor.bloodPressure = true;
    const int row = selectedRow();
    // A selected row is the insertion point and pushes that stage down; without a selection, the
    // stage count appends at the end.
    editStage(row >= 0 ? row : protocol_.getStageCount(), true);
}

void TFrameProtocolEdit::ActionEditStageExecute()
{
    const int row = selectedRow();
    // A double click or a shortcut path may arrive without a usable selection, so the index is
    // checked before the stage is fetched.
    if (row < 0 || row >= protocol_.getStageCount()) return;
    const TErgoProtocolStage& stage = protocol_.getStage(row);
    TFormProtocolStageEdit& editor = *stageEditor_;
    editor.protocolType = currentType_;
    editor.phase = stage.getPhase();
    editor.duration = stage.getDuration();
    // Values are fetched in the units that editStage() writes them back with, so accepting the
    // dialog unchanged keeps their meaning.
    editor.speed = stage.getParameter("speed", speedUnits_.c_str());
    editor.incline = stage.getParameter("incline", inclineUnits_.c_str());
    editor.workload = stage.getParameter("workload", workloadUnits_.c_str());
    editor.mets = stage.getParameter("mets", "mets");
    editor.comment = QString::fromUtf8(stage.getComment());
    editor.print = stage.getPrintStage();
    editor.bloodPressure = stage.getTakeBP();
    editStage(row, false);
}

// Runs the prepared editor and applies its fields to an inserted or existing stage. The protocol
// is not touched until the editor is accepted, so cancelling leaves neither an empty stage nor a
// modified mark.
void TFrameProtocolEdit::editStage(int row, bool inserting)
{
    TFormProtocolStageEdit& editor = *stageEditor_;
    if (editor.exec() != QDialog::Accepted) return;
    TErgoProtocolStage& stage = inserting ? protocol_.insertStage(row) : protocol_.getStage(row);
    stage.setPhase(editor.phase);
    stage.setDuration(editor.duration);
    // Only the parameters of the current type are written; on an existing stage the others keep
    // their values.
    if (currentType_ == TErgoProtocol::TREADMILL) {
        stage.setParameter("speed", editor.speed, speedUnits_.c_str());
        stage.setParameter("incline", editor.incline, inclineUnits_.c_str());
        stage.setParameter("mets", editor.mets, "mets");
    } else if (currentType_ == TErgoProtocol::ERGOMETER) {
        stage.setParameter("workload", editor.workload, workloadUnits_.c_str());
    }
    stage.setComment(editor.comment.toStdString().c_str());
    stage.setPrintStage(editor.print);
    stage.setStageVisible(editor.print);
    stage.setTakeBP(editor.bloodPressure);
    fillStageList();
    setModified(true);
}

void TFrameProtocolEdit::ActionDeleteStageExecute()
{
    const int row = selectedRow();
    if (row < 0) return;
    protocol_.deleteStage(row);
    // The refill also drops the selection, so a second deletion needs a new choice of row.
    fillStageList();
    setModified(true);
}

// Sets no modified mark, because the mode group is enabled only for a new protocol, which is
// marked from the start. The chosen mode is also remembered for the next new protocol.
void TFrameProtocolEdit::rgProtocolModeClick()
{
    newMode_ = modeButtons->checkedId();
    protocol_.setMode(newMode_);
    showPage();
    if (newMode_ == TErgoProtocol::RAMP && patient_ && patient_->patientDataChanged())
        FrameRampConfig1->resetForPatient();
}

void TFrameProtocolEdit::cbAutoPrintClick()
{
    newAutoPrint_ = cbAutoPrint->isChecked();
    protocol_.setAutoPrint(newAutoPrint_);
    setModified(true);
}

// The "::" selects the free function of the same name, which works on protocol_ from the ramp
// settings; without it the call would mean this method.
void TFrameProtocolEdit::buildRampStages()
{
    ::buildRampStages(FrameRampConfig1->settings(), protocol_);
    fillStageList();
}

// Returns false so that a refusal can announce itself and end confirmChanges() in one statement.
bool TFrameProtocolEdit::refuse()
{
    emit changesRefused();
    return false;
}

// Runs the last checks before the caller may close or go on. Ramp settings are checked and turned
// into stages before the question about saving, so that answering Yes stores the stages just
// built. In stage mode an unmodified protocol is checked only for a new test; otherwise the check
// comes with the save. The remembered name and type are written last because a save can change the
// name.
bool TFrameProtocolEdit::confirmChanges()
{
    if (protocol_.getMode() == TErgoProtocol::RAMP) {
        switch (checkRamp(FrameRampConfig1->settings())) {
            case RampRefusal::finalSpeed:
                showRefusal("La velocidad final debe superar a la velocidad inicial en al menos 0.2 Km/h");
                FrameRampConfig1->edRSpeedEnd->setFocus();
                return refuse();
            case RampRefusal::duration:
                showRefusal("Debe ingresar una duración válida para la prueba");
                FrameRampConfig1->dtpTestLapse->setFocus();
                return refuse();
            case RampRefusal::none:
                break;
        }
        buildRampStages();
    } else if (newTest_ && !stagesAcceptable()) {
        // A new test never starts on a protocol that cannot run.
        return refuse();
    }
    if (modified_ && !settlePendingChanges()) return refuse();
    try {
        ergoDatabase->writeConfig("protocol/name", protocolName_.toStdString().c_str());
        ergoDatabase->writeConfig("protocol/type", std::to_string(currentType_).c_str());
    } catch (const Exception& failure) {
        // The protocol is sound; only the remembered choice is lost.
        const std::string message =
            translatedWith("No se pudo guardar la configuración de la ventana: %s", failure.message());
        Traza::instancia()->imprimir(0, message);
        notifier().showMessage(message, MessageType::Warning, MessageButtons::Ok);
    }
    return true;
}

// Reads the list's current entry from the database again, which overwrites the edits. For a new
// protocol no entry is selected, so the name becomes empty.
void TFrameProtocolEdit::discardChanges()
{
    setModified(false);
    loadChosenProtocol();
}
