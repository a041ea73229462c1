/*
 * Offers the treadmill speed unit and the ergometer workload unit as two independent pairs of
 * buttons. Each pair has its own table of stored words, which selects a button on showing and
 * gives the text to write. A stored word that is not in its table is reported to the user, and the
 * other pair is still handled normally.
 */
#include "ui/settings/FormWorkingUnitsConfig.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "study/ErgoDatabase.h"

namespace {

// Adds the button to the layout at once, so the order of the calls is the order on the screen.
QRadioButton* radio(const char* name, const char* text, QWidget* parent, QVBoxLayout* layout)
{
    QRadioButton* button = radioButton(name, text, parent);
    layout->addWidget(button);
    return button;
}

// A stored unit that no button stands for is said, and its group stays as it was.
void showUnit(const Choices& choices, const char* key, const char* invalid)
{
    // selectChoice() is false when no entry matches: a stored "knots" for the speed brings up the
    // message, while "mph" checks its button silently.
    if (!selectChoice(choices, ergoDatabase->readConfig(key), true)) showRefusal(invalid);
}

}  // namespace

TFormWorkingUnitsConfig::TFormWorkingUnitsConfig(QWidget* owner)
    : SettingsDialog(owner, "FormWorkingUnitsConfig", "Unidades de trabajo", "fWorkingUnitsConfig",
                     "Click en fWorkingUnitsConfig.btCancel")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("Velocidad de cinta", this));
    rbSpeedKMH = radio("rbSpeedKMH", "Km/h  (kilómetros por hora)", this, layout);
    rbSpeedMPH = radio("rbSpeedMPH", "MPH  (millas por hora)", this, layout);
    layout->addSpacing(8);
    layout->addWidget(boldLabel("Carga de trabajo de ergómetro", this));
    rbWorkloadWATTS = radio("rbWorkloadWATTS", "Watts", this, layout);
    rbWorkloadKGMMIN = radio("rbWorkloadKGMMIN", "Kgm/min  (kilográmetros por minuto)", this, layout);
    layout->addSpacing(8);
    auto* note = new QLabel("NOTA: Si modifica las unidades de trabajo debe reabrir el estudio corriente.", this);
    note->setWordWrap(true);
    note->setFixedWidth(360);
    layout->addWidget(note);

    // The two groups share the dialog, each exclusive on its own.
    auto* speedGroup = new QButtonGroup(this);
    speedGroup->addButton(rbSpeedKMH);
    speedGroup->addButton(rbSpeedMPH);
    auto* workloadGroup = new QButtonGroup(this);
    workloadGroup->addButton(rbWorkloadWATTS);
    workloadGroup->addButton(rbWorkloadKGMMIN);
    // These words are also the unit names shown beside values and passed with stage parameters by
    // the protocol editor, so their spelling is more than a private code of this dialog.
    speed_ = {{rbSpeedKMH, "km/h"}, {rbSpeedMPH, "mph"}};
    workload_ = {{rbWorkloadWATTS, "watts"}, {rbWorkloadKGMMIN, "kgm/min"}};
    finishLayout(layout);
}

void TFormWorkingUnitsConfig::FormShow()
{
    // The two settings are read separately, so two invalid ones give two messages, one after the
    // other.
    showUnit(speed_, "workingUnits/treadmillSpeed", "Valor de configuración workingUnits/treadmillSpeed inválido");
    showUnit(workload_, "workingUnits/ergometerWorkload",
             "Valor de configuración workingUnits/ergometerWorkload inválido");
}

void TFormWorkingUnitsConfig::writeSettings()
{
    // A pair with no checked button writes nothing and leaves the stored unit alone. chosenValue()
    // is null in that case, so the test also keeps a null away from writeConfig().
    if (const char* value = chosenValue(speed_)) ergoDatabase->writeConfig("workingUnits/treadmillSpeed", value);
    if (const char* value = chosenValue(workload_)) ergoDatabase->writeConfig("workingUnits/ergometerWorkload", value);
}

std::string TFormWorkingUnitsConfig::okTrace() const
{
    return QString::asprintf(
               "Click fWorkingUnitsConfig.btOK [Velocidad: (Kmh: %d, Mph %d); Trabajo: (Watts: %d, "
               "Kg/min: %d)]",
               flag(rbSpeedKMH->isChecked()), flag(rbSpeedMPH->isChecked()), flag(rbWorkloadWATTS->isChecked()),
               flag(rbWorkloadKGMMIN->isChecked()))
        .toStdString();
}
