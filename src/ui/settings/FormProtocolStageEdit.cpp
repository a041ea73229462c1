/*
 * Edits one protocol stage through public fields that the caller fills before exec() and reads
 * after it. Each showing copies the fields into the controls, and OK copies the controls back,
 * checking them on the way. The protocol type decides which values take part: speed, incline and
 * METs for a treadmill, workload for an ergometer, none of them for other types. The first value
 * that fails a check keeps the dialog open with the focus on its field.
 */
#include "ui/settings/FormProtocolStageEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

#include "platform/NumberText.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/StageDuration.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/ShownNumber.h"

namespace {

// Returns the widget it was given, with its own type, so that a control can be created, named and
// stored in one expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A value field of the grid: its label, the edit and its unit.
QLineEdit* addValueRow(QGridLayout* grid, int row, QLabel* label, QLabel* units, const char* editName)
{
    auto* edit = named(new QLineEdit, editName);
    edit->setMaximumWidth(90);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(units, row, 2);
    return edit;
}

// Labels and units are passed along with their edits, so a value that does not apply is greyed as
// a whole row.
void enableAll(bool enabled, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

// The field's number when it reads as one of at least minimum; else the refusal shown and the field focused.
std::optional<double> readAtLeast(QLineEdit* field, double minimum, const char* refusal)
{
    // The minimum itself is accepted: with a minimum of 0 a typed 0 passes, while an empty or
    // unreadable field gives no value and is refused like a number that is too small.
    const std::optional<double> value = numbertext::readDecimal(field->text().toStdString());
    if (value && *value >= minimum) return value;
    showRefusal(refusal);
    field->setFocus();
    return std::nullopt;
}

}  // namespace

TFormProtocolStageEdit::TFormProtocolStageEdit(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormProtocolStageEdit");
    setWindowTitle("Modificar parámetros");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    rgPhase = named(new QGroupBox(" Fase ", this), "rgPhase");
    phaseButtons = new QButtonGroup(this);
    auto* phaseLayout = new QHBoxLayout(rgPhase);
    const char* phases[] = {"Reposo", "Esfuerzo", "Recuperación"};
    // The button ids 0, 1 and 2 are the phase numbers themselves. FormShow() finds the button by
    // phase and FormClose() stores the checked id as the phase, so the order of the captions must
    // follow the numbering of the phases.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(phases[i], rgPhase);
        phaseButtons->addButton(button, i);
        phaseLayout->addWidget(button);
    }

    auto* grid = new QGridLayout;
    edDuration = named(new QLineEdit, "edDuration");
    // At most 99:59, the first minute digit optional.
    edDuration->setInputMask("09:99;_");
    edDuration->setMaximumWidth(90);
    grid->addWidget(new QLabel("Duración"), 0, 0);
    grid->addWidget(edDuration, 0, 1);
    grid->addWidget(new QLabel("min."), 0, 2);
    lbWorkload = named(new QLabel("Carga de trabajo"), "lbWorkload");
    lbWorkloadUnits = named(new QLabel, "lbWorkloadUnits");
    edWorkload = addValueRow(grid, 1, lbWorkload, lbWorkloadUnits, "edWorkload");
    lbSpeed = named(new QLabel("Velocidad"), "lbSpeed");
    lbSpeedUnits = named(new QLabel, "lbSpeedUnits");
    edSpeed = addValueRow(grid, 2, lbSpeed, lbSpeedUnits, "edSpeed");
    lbIncline = named(new QLabel("Inclinación"), "lbIncline");
    lbInclineUnits = named(new QLabel, "lbInclineUnits");
    edIncline = addValueRow(grid, 3, lbIncline, lbInclineUnits, "edIncline");
    lbMets = named(new QLabel("METS"), "lbMets");
    lbMetsUnits = named(new QLabel("MET"), "lbMetsUnits");
    tbMets = addValueRow(grid, 4, lbMets, lbMetsUnits, "tbMets");
    edComment = named(new QLineEdit, "edComment");
    edComment->setMinimumWidth(220);
    grid->addWidget(new QLabel("Comentario"), 5, 0);
    grid->addWidget(edComment, 5, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    cbPrintStageEnd = named(new QCheckBox("Imprimir final de etapa"), "cbPrintStageEnd");
    cbTakeBP = named(new QCheckBox("Ingresar presión arterial"), "cbTakeBP");
    btOK = named(new QPushButton("Aceptar"), "btOK");
    btOK->setDefault(true);
    btCancel = named(new QPushButton("Cancelar"), "btCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgPhase);
    layout->addLayout(grid);
    layout->addWidget(cbPrintStageEnd);
    layout->addWidget(cbTakeBP);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The dialog keeps to the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormClose() both checks and stores, so accept() is called only when every field the caller
    // will read has been set.
    connect(btOK, &QPushButton::clicked, this, [this] {
        runCommand("TFormProtocolStageEdit", "FormClose", [this] {
            if (FormClose()) accept();
        });
    });
    connect(btCancel, &QPushButton::clicked, this,
            [this] { runCommand("TFormProtocolStageEdit", "btCancelClick", [this] { reject(); }); });
    translateWidgets(this);
}

// The controls are filled before the base class handles the event. The instance is reused, so
// without this step the values of the previous stage would show.
void TFormProtocolStageEdit::showEvent(QShowEvent* event)
{
    runCommand("TFormProtocolStageEdit", "FormShow", [this] { FormShow(); });
    QDialog::showEvent(event);
}

void TFormProtocolStageEdit::FormShow()
{
    // The unit names are read at each showing, so a change of working units is seen the next time
    // the dialog opens.
    lbSpeedUnits->setText(QString::fromStdString(ergoDatabase->readConfig("workingUnits/treadmillSpeed")));
    lbInclineUnits->setText(QString::fromStdString(ergoDatabase->readConfig("workingUnits/treadmillIncline")));
    lbWorkloadUnits->setText(QString::fromStdString(ergoDatabase->readConfig("workingUnits/ergometerWorkload")));
    // A phase outside 0 to 2 has no button, and then the checked button stays as it was.
    if (QAbstractButton* button = phaseButtons->button(phase)) button->setChecked(true);
    edDuration->setText(QString::fromStdString(formatStageDuration(duration)));

    const bool treadmill = protocolType == TErgoProtocol::TREADMILL;
    const bool ergometer = protocolType == TErgoProtocol::ERGOMETER;
    // Values that do not belong to the protocol type are emptied as well as disabled. FormClose()
    // skips them by the same type test, so the empty text is never refused.
    edSpeed->setText(treadmill ? shownNumber(speed, 1) : QString());
    edIncline->setText(treadmill ? shownNumber(incline, 1) : QString());
    // METs of 0 are shown as an empty field, which lets the placeholder appear. FormClose() turns
    // the empty field back into 0, so an untouched automatic value survives OK.
    tbMets->setText(treadmill && mets != 0 ? shownNumber(mets, 1) : QString());
    // "Auto" stands for METs computed during the test, which only a treadmill stage has.
    tbMets->setPlaceholderText(treadmill ? translatedText("Auto") : QString());
    edWorkload->setText(ergometer ? shownNumber(workload, 1) : QString());
    enableAll(ergometer, {edWorkload, lbWorkload, lbWorkloadUnits});
    enableAll(treadmill,
              {edSpeed, lbSpeed, lbSpeedUnits, edIncline, lbIncline, lbInclineUnits, tbMets, lbMets, lbMetsUnits});

    edComment->setText(comment);
    cbPrintStageEnd->setChecked(print);
    cbTakeBP->setChecked(bloodPressure);
    edDuration->setFocus();
}

// Works from top to bottom and stops at the first refusal, so fields stored before it already hold
// new values while the later ones hold the old. That is why the caller must not read them unless
// the dialog was accepted.
bool TFormProtocolStageEdit::FormClose()
{
    phase = phaseButtons->checkedId();
    print = cbPrintStageEnd->isChecked();
    bloodPressure = cbTakeBP->isChecked();

    const std::optional<int> seconds = parseStageDuration(edDuration->text().toStdString());
    if (!seconds) {
        showRefusal("Debe ingresar un valor válido para la duración");
        edDuration->setFocus();
        return false;
    }
    duration = *seconds;

    if (protocolType == TErgoProtocol::TREADMILL) {
        const std::optional<double> newSpeed =
            readAtLeast(edSpeed, 0, "Debe ingresar un valor válido para la velocidad");
        if (!newSpeed) return false;
        speed = *newSpeed;
        // Empty is the only way to enter 0 here, since a typed number must be at least 1: blank
        // gives 0, "1" gives 1 and "0.5" is refused.
        if (tbMets->text().trimmed().isEmpty()) {
            mets = 0;
        } else {
            const std::optional<double> newMets =
                readAtLeast(tbMets, 1, "Debe ingresar un valor válido para el campo METS");
            if (!newMets) return false;
            mets = *newMets;
        }
        const std::optional<double> newIncline =
            readAtLeast(edIncline, 0, "Debe ingresar un valor válido para la inclinación");
        if (!newIncline) return false;
        incline = *newIncline;
    } else if (protocolType == TErgoProtocol::ERGOMETER) {
        // Protocol types other than treadmill and ergometer fall through both branches and keep
        // the speed, incline, METs and workload the caller put in.
        const std::optional<double> newWorkload =
            readAtLeast(edWorkload, 0, "Debe ingresar un valor válido para la carga de trabajo");
        if (!newWorkload) return false;
        workload = *newWorkload;
    }

    comment = edComment->text();
    return true;
}
