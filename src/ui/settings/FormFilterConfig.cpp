/*
 * Offers the mains notch filter and the treadmill and ergometer low-pass filters as three groups
 * of radio buttons. A table for each group pairs its buttons with their stored texts; FormShow
 * uses the tables to select what is stored and writeSettings to store what is selected. Showing
 * the dialog or clicking a low-pass button runs updateWarning, which keeps the processor note in
 * step with the adaptive choices. A notch choice is required, while a low-pass group may be left
 * without one.
 */
#include "ui/settings/FormFilterConfig.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "study/ErgoDatabase.h"
#include "ui/common/CommandBoundary.h"

namespace {

// The group must come from panel, which gives it the layout used here. Qt makes radio buttons
// exclusive among those of one parent, so a box per filter keeps the filters independent.
QRadioButton* radio(const char* name, const char* text, QGroupBox* group)
{
    QRadioButton* button = radioButton(name, text, group);
    group->layout()->addWidget(button);
    return button;
}

QGroupBox* panel(const char* title, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    // The layout installs itself on the group, which then owns it, so no pointer is kept.
    new QHBoxLayout(group);
    return group;
}

}  // namespace

TFormFilterConfig::TFormFilterConfig(QWidget* owner)
    : SettingsDialog(owner, "FormFilterConfig", "Filtros de ECG", "fFilterConfig", "Click en fFilterConfig.btCancel")
{
    QGroupBox* notch = panel("Filtro notch de línea eléctrica", this);
    rbNotch50hz = radio("rbNotch50hz", "50 Hz", notch);
    rbNotch60hz = radio("rbNotch60hz", "60 Hz", notch);
    QGroupBox* treadmill = panel("Filtro de ruido muscular para cinta", this);
    rbLowPassTreadmill25hz = radio("rbLowPassTreadmill25hz", "25 Hz", treadmill);
    rbLowPassTreadmill40hz = radio("rbLowPassTreadmill40hz", "40 Hz", treadmill);
    rbLowPassTreadmillAdaptive = radio("rbLowPassTreadmillAdaptive", "Adaptado", treadmill);
    QGroupBox* ergometer = panel("Filtro de ruido muscular para bicicleta", this);
    rbLowPassErgometer25hz = radio("rbLowPassErgometer25hz", "25 Hz", ergometer);
    rbLowPassErgometer40hz = radio("rbLowPassErgometer40hz", "40 Hz", ergometer);
    rbLowPassErgometerAdaptive = radio("rbLowPassErgometerAdaptive", "Adaptado", ergometer);
    lbFilterWarning = boldLabel(
        "IMPORTANTE: Para el correcto desempeño del filtro tipo Adaptado se requiere CPU de doble núcleo de 3 GHz "
        "(mínimo)",
        this, true);
    lbFilterWarning->setObjectName("lbFilterWarning");
    lbFilterWarning->setMinimumWidth(380);
    // Its room stays when it hides, so the buttons do not jump under the pointer at a click.
    QSizePolicy keepsRoom = lbFilterWarning->sizePolicy();
    // sizePolicy gave a copy, so the change counts only once it is set back.
    keepsRoom.setRetainSizeWhenHidden(true);
    lbFilterWarning->setSizePolicy(keepsRoom);
    lbFilterWarning->hide();

    // The tables hold the button pointers, so they are filled after the buttons exist. The texts
    // are the stored values: with one changed, settings saved earlier would no longer match.
    notch_ = {{rbNotch50hz, "50hz"}, {rbNotch60hz, "60hz"}};
    treadmill_ = {{rbLowPassTreadmill25hz, "25hz"},
                  {rbLowPassTreadmill40hz, "40hz"},
                  {rbLowPassTreadmillAdaptive, "AdaptiveGaussian"}};
    ergometer_ = {{rbLowPassErgometer25hz, "25hz"},
                  {rbLowPassErgometer40hz, "40hz"},
                  {rbLowPassErgometerAdaptive, "AdaptiveGaussian"}};
    // The fixed filters are connected too, since moving from Adaptado to 25 Hz has to hide the
    // warning. The notch has no part in it.
    for (const Choices* group : {&treadmill_, &ergometer_})
        for (const Choice& choice : *group)
            connect(choice.button, &QRadioButton::clicked, this,
                    [this] { runCommand("TFormFilterConfig", "rbLowPassClick", [this] { updateWarning(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("Filtros de adquisición y visualización del ECG", this));
    layout->addWidget(notch);
    layout->addWidget(treadmill);
    layout->addWidget(ergometer);
    layout->addWidget(lbFilterWarning);
    finishLayout(layout);
}

void TFormFilterConfig::FormShow()
{
    selectChoice(notch_, ergoDatabase->readConfig("filter/lineNotchType"), false);
    selectChoice(treadmill_, ergoDatabase->readConfig("filter/lowPassTypeTreadmill"), false);
    selectChoice(ergometer_, ergoDatabase->readConfig("filter/lowPassTypeErgometer"), false);
    // Selecting a button from code emits no clicked, so the warning is brought up to date here.
    updateWarning();
}

void TFormFilterConfig::updateWarning()
{
    // One adaptive choice is enough: treadmill at 40 Hz with an adaptive ergometer still shows it.
    lbFilterWarning->setVisible(rbLowPassTreadmillAdaptive->isChecked() || rbLowPassErgometerAdaptive->isChecked());
}

std::string TFormFilterConfig::refusal() const
{
    return chosenValue(notch_) ? std::string() : "Debe seleccionar un tipo de filtro de línea";
}

void TFormFilterConfig::writeSettings()
{
    // Needs a chosen notch, the condition refusal checks.
    ergoDatabase->writeConfig("filter/lineNotchType", chosenValue(notch_));
    // With no button chosen the value is null and the stored setting stays as it was.
    if (const char* value = chosenValue(treadmill_)) ergoDatabase->writeConfig("filter/lowPassTypeTreadmill", value);
    if (const char* value = chosenValue(ergometer_)) ergoDatabase->writeConfig("filter/lowPassTypeErgometer", value);
}

std::string TFormFilterConfig::okTrace() const
{
    // The eight flags must follow the order of the eight %d marks, so change both together.
    return QString::asprintf(
               "Click fFilterConfig.btOK Actualiza configuracion: [Notch:(50 hz: %d, 60 hz: %d), "
               "LowPassTreadmill(25 hz: %d, 40 hz: %d, AdaptiveGaussian: %d)Ergometer: (25 hz: %d, "
               "40 hz: %d, AdaptiveGaussian: %d)]",
               flag(rbNotch50hz->isChecked()), flag(rbNotch60hz->isChecked()),
               flag(rbLowPassTreadmill25hz->isChecked()), flag(rbLowPassTreadmill40hz->isChecked()),
               flag(rbLowPassTreadmillAdaptive->isChecked()), flag(rbLowPassErgometer25hz->isChecked()),
               flag(rbLowPassErgometer40hz->isChecked()), flag(rbLowPassErgometerAdaptive->isChecked()))
        .toStdString();
}
