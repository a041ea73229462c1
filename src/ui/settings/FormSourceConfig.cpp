/*
 * Chooses the ECG source and two display switches, and keeps them in the configuration. The source
 * goes through a table of buttons and stored words, used alike for showing, checking and writing.
 * The switches are plain check boxes written as "1" or "0", and they need no check because either
 * state is valid.
 */
#include "ui/settings/FormSourceConfig.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "study/ErgoDatabase.h"

TFormSourceConfig::TFormSourceConfig(QWidget* owner)
    : SettingsDialog(owner, "FormSourceConfig", "Adquisición del ECG", "fSourceConfig",
                     "Click en fSorceConfig.btCancel")
{
    rbUSBPort = radioButton("rbUSBPort", "Puerto USB", this);
    rbDemo = radioButton("rbDemo", "Demostración (adquisición simulada)", this);
    cbCM5 = new QCheckBox("Habilitar CM5", this);
    cbCM5->setObjectName("cbCM5");
    cbClassifitacion = new QCheckBox("Habilitar clasificación", this);
    cbClassifitacion->setObjectName("cbClassifitacion");
    // The second item of each pair is the exact text stored for the source, so it must stay as it
    // is for existing configurations to select their button.
    source_ = {{rbUSBPort, "usbV2"}, {rbDemo, "demo1000"}};

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Seleccione el dispositivo de adquisición", this));
    layout->addWidget(rbUSBPort);
    layout->addWidget(rbDemo);
    layout->addSpacing(8);
    layout->addWidget(cbCM5);
    layout->addWidget(cbClassifitacion);
    finishLayout(layout);
}

void TFormSourceConfig::FormShow()
{
    selectChoice(source_, ergoDatabase->readConfig("adquisition/source"), true);
    cbCM5->setChecked(ergoDatabase->readConfigFlag("show/CM5"));
    cbClassifitacion->setChecked(ergoDatabase->readConfig("show/classification") == "1");
    // The focus goes to OK rather than to a radio button, so the arrow keys do not change the
    // source by accident.
    btOK->setFocus();
}

std::string TFormSourceConfig::refusal() const
{
    // Without a checked button chosenValue() is null, and the text returned here is the reason
    // given to the user. An empty text lets the settings through.
    return chosenValue(source_) ? std::string() : "Debe seleccionar el dispositivo de adquisición.";
}

void TFormSourceConfig::writeSettings()
{
    // Passes chosenValue() on unchecked, so it relies on the condition tested by refusal().
    ergoDatabase->writeConfig("adquisition/source", chosenValue(source_));
    ergoDatabase->writeConfig("show/CM5", cbCM5->isChecked() ? "1" : "0");
    ergoDatabase->writeConfig("show/Classification", cbClassifitacion->isChecked() ? "1" : "0");
}

std::string TFormSourceConfig::okTrace() const
{
    return QString::asprintf(
               "Click fSourceConfig.btOk Actualiza configuracion [disp. conectado: usb %d, simulador: "
               "%d; habilita CM5: %d; habilita clasificacion: %d]",
               flag(rbUSBPort->isChecked()), flag(rbDemo->isChecked()), flag(cbCM5->isChecked()),
               flag(cbClassifitacion->isChecked()))
        .toStdString();
}
