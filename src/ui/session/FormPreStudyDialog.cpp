#include "ui/session/FormPreStudyDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "study/ErgoDatabase.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"

namespace {

QLabel* centredText(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TFormPreStudyDialog::TFormPreStudyDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormPreStudyDialog");
    setWindowTitle("Atención - Nuevo Estudio");
    lbMessage =
        centredText(this, "lbMessage", "Seleccione el dispositivo de adquisición y verifique que esté conectado.");
    cbPort = new QComboBox(this);
    cbPort->setObjectName("cbPort");
    for (int port = 2; port <= 9; ++port)
        cbPort->addItem(QString("COM%1").arg(port));
    lbCaption = centredText(this, "lbCaption", "Seleccione si desea clasificar los latidos al finalizar el estudio.");
    checkClassification =
        new QCheckBox("Clasificar latidos al finalizar el estudio (puede demorar algunos minutos)", this);
    checkClassification->setObjectName("checkClassification");
    setHint(checkClassification,
            QString::fromUtf8(
                "Para cambiar el estado de esta opción por defecto, ir a Configurar->Equipo de Adquisición "));
    btOk = new QPushButton("Continuar", this);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbMessage);
    layout->addWidget(cbPort, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(lbCaption);
    layout->addWidget(checkClassification);
    layout->addLayout(buttons);
    translateWidgets(this);
}

void TFormPreStudyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) runCommand("TFormPreStudyDialog", "FormShow", [this] { FormShow(); });
}

void TFormPreStudyDialog::done(int result)
{
    runCommand("TFormPreStudyDialog", "FormClose", [this, result] { FormClose(result); });
    QDialog::done(result);
}

void TFormPreStudyDialog::FormShow()
{
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    if (cbPort->count() > 0) {
        const int found = cbPort->findText(QString::fromStdString(ergoDatabase->readConfig("port/name")),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
        cbPort->setCurrentIndex(found >= 0 ? found : 0);
    }
    btOk->setFocus();
}

void TFormPreStudyDialog::FormClose(int result)
{
    if (result == QDialog::Accepted && cbPort->count() > 0)
        ergoDatabase->writeConfig("port/name", cbPort->currentText().toStdString().c_str());
}

void TFormPreStudyDialog::setClassifyAtEnd(bool classify)
{
    checkClassification->setChecked(classify);
}

bool TFormPreStudyDialog::classifyAtEnd() const
{
    return checkClassification->isChecked();
}
