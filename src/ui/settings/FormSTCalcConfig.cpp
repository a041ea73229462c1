/*
 * Lets the user pick one of two ST measuring methods, each with an explanation and a warning
 * beneath it. A table pairs each button with the word kept in the configuration; the same table
 * selects the button on showing, tells whether anything is chosen, and supplies the word to store.
 */
#include "ui/settings/FormSTCalcConfig.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "study/ErgoDatabase.h"

namespace {

// An explanation under its button, indented to the button's text.
void addExplanation(QVBoxLayout* layout, QWidget* parent, const char* text, const char* important)
{
    auto* block = new QVBoxLayout;
    block->setContentsMargins(24, 0, 0, 8);
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    block->addWidget(label);
    block->addWidget(boldLabel(important, parent, true));
    layout->addLayout(block);
}

}  // namespace

TFormSTCalcConfig::TFormSTCalcConfig(QWidget* owner)
    : SettingsDialog(owner, "FormSTCalcConfig", "Cálculo de parámetros ST", "fSTCalcConfig",
                     "Click en fSTCalcConfig.btCancel")
{
    rbManual = radioButton("rbManual", "Manual", this);
    rbAuto = radioButton("rbAuto", "Automático", this);
    // The words are configuration values, not captions: changing one here would leave settings
    // already stored without a matching button.
    method_ = {{rbManual, "manual"}, {rbAuto, "auto"}};

    auto* layout = new QVBoxLayout(this);
    // This label does not wrap, so the loop below, which fixes the width of wrapping labels only,
    // leaves it at its natural width.
    auto* heading = new QLabel("Seleccione el método de cálculo de nivel y pendiente ST", this);
    layout->addWidget(heading);
    layout->addWidget(rbManual);
    addExplanation(layout, this,
                   "El usuario determina los puntos de medición mediante el ajuste de calipers sobre el latido "
                   "promedio.",
                   "IMPORTANTE: El usuario es responsable de ajustar los calipers durante el estudio en función del "
                   "cambio de morfología observado en el latido promedio.");
    layout->addWidget(rbAuto);
    addExplanation(layout, this,
                   "El sistema realiza las mediciones automáticamente. El desnivel se calcula en el punto J y la "
                   "pendiente en J + 80 mseg.",
                   "IMPORTANTE: Las mediciones automáticas son sensibles al ruido y pueden no representar exactamente "
                   "los valores reales de desnivel y/o pendiente observados por el técnico.");
    // The explanations wrap at a width that keeps the dialog readable on a small screen.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->wordWrap()) label->setFixedWidth(440);
    finishLayout(layout);
}

void TFormSTCalcConfig::FormShow()
{
    selectChoice(method_, ergoDatabase->readConfig("process/STCalc"), true);
}

std::string TFormSTCalcConfig::refusal() const
{
    // An empty text means that there is nothing to refuse. chosenValue() is null when no button is
    // checked.
    return chosenValue(method_) ? std::string() : "Debe seleccionar un método de cálculo.";
}

void TFormSTCalcConfig::writeSettings()
{
    // Needs a checked button, the condition refusal() tests, because chosenValue() is passed on
    // without a null check.
    ergoDatabase->writeConfig("process/STCalc", chosenValue(method_));
}

std::string TFormSTCalcConfig::okTrace() const
{
    return QString::asprintf("Click fSTCalcConfig.btOK Actualiza configuracion: [manual: %d, automatico: %d]",
                             flag(rbManual->isChecked()), flag(rbAuto->isChecked()))
        .toStdString();
}
