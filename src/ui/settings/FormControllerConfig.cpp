/*
 * Lets the operator choose manual control or a machine and port, and translates between the stored
 * settings and the rows of the two lists. entries_ and cbControllerName grow together, so a row
 * number is also an index into entries_. FormShow puts the stored choice on screen; chosenEntry
 * and chosenPort read it back for refusal, writeSettings and okTrace, giving empty texts under
 * manual control. btControllerTestClick passes the row on screen to the test dialog instead of the
 * settings.
 */
#include "ui/settings/FormControllerConfig.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "devices/controllers/ErgoController.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "ui/common/CommandBoundary.h"
#include "ui/settings/FormControllerTest.h"

namespace {

// The part of an entry or a stored type before its first "/".
QString typeOf(const std::string& entry)
{
    // Without a "/" find gives npos and substr keeps the whole text, so a stored type, which has
    // no display name, passes through unchanged.
    return QString::fromStdString(entry.substr(0, entry.find('/')));
}

// What the list shows of an entry: its translation, after the first "/".
QString displayName(const std::string& entry)
{
    // The whole entry is the translation key, so the cut is made on the translated text; one
    // without a "/" is shown whole.
    const std::string shown = translated(entry);
    const std::size_t slash = shown.find('/');
    return QString::fromStdString(slash == std::string::npos ? shown : shown.substr(slash + 1));
}

// Selects the item equal to text ignoring case; false, the selection kept, when none is.
bool selectIgnoringCase(QComboBox* list, const QStringList& items, const QString& text)
{
    // The match position is used as a list row, so items must be in the order of the list's rows.
    // The first match wins.
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].compare(text, Qt::CaseInsensitive) == 0) {
            list->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

}  // namespace

// test is not deleted here and may be null, in which case btControllerTestClick does nothing.
TFormControllerConfig::TFormControllerConfig(TFormControllerTest* test, QWidget* owner)
    : SettingsDialog(owner, "FormControllerConfig", "Control de equipo de zozodazavu", "fControllerConfig",
                     "Click en fControllerConfig.btCancel"),
      test_(test)
{
    rbManual = radioButton("rbManual", "Control manual  (sin conexión a PC)", this);
    rbAutomatic = radioButton("rbAutomatic", "Control automático", this);
    lbControllerNameLabel = new QLabel("Equipo", this);
    lbControllerNameLabel->setObjectName("lbControllerNameLabel");
    cbControllerName = new QComboBox(this);
    cbControllerName->setObjectName("cbControllerName");
    lbControllerPortLabel = new QLabel("Conexión", this);
    lbControllerPortLabel->setObjectName("lbControllerPortLabel");
    cbControllerPort = new QComboBox(this);
    cbControllerPort->setObjectName("cbControllerPort");
    btControllerTest = new QPushButton("Probar equipo", this);
    btControllerTest->setObjectName("btControllerTest");
    btControllerTest->setAutoDefault(false);
    lbControllerNameLabel->setBuddy(cbControllerName);
    lbControllerPortLabel->setBuddy(cbControllerPort);

    // An empty entry ends the list. Each name shown has its entry stored at the same position,
    // which chosenEntry relies on.
    for (const std::string& entry : TErgoController::controllerTypeList()) {
        if (entry.empty()) break;
        entries_.push_back(entry);
        cbControllerName->addItem(displayName(entry));
    }
    for (const std::string& port : TErgoController::controllerPortList()) {
        if (port.empty()) break;
        cbControllerPort->addItem(QString::fromStdString(port));
    }
    // Nothing chosen until the settings or the operator choose.
    cbControllerName->setCurrentIndex(-1);
    // QComboBox makes the first item added current by itself, so without these resets the first
    // machine and port would look chosen.
    cbControllerPort->setCurrentIndex(-1);

    // clicked comes from the operator, not from setChecked, so FormShow has to call enableChoice
    // itself.
    connect(rbManual, &QRadioButton::clicked, this,
            [this] { runCommand("TFormControllerConfig", "rbManualClick", [this] { enableChoice(false); }); });
    connect(rbAutomatic, &QRadioButton::clicked, this,
            [this] { runCommand("TFormControllerConfig", "rbAutomaticClick", [this] { rbAutomaticClick(); }); });
    connect(btControllerTest, &QPushButton::clicked, this, [this] {
        runCommand("TFormControllerConfig", "btControllerTestClick", [this] { btControllerTestClick(); });
    });

    auto* choice = new QGridLayout;
    choice->setContentsMargins(24, 0, 0, 0);
    choice->addWidget(lbControllerNameLabel, 0, 0);
    choice->addWidget(cbControllerName, 0, 1);
    choice->addWidget(lbControllerPortLabel, 1, 0);
    choice->addWidget(cbControllerPort, 1, 1);
    choice->addWidget(btControllerTest, 2, 1, Qt::AlignLeft);
    choice->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Seleccione el tipo de equipo de zozodazavu conectado a la PC", this));
    layout->addWidget(rbManual);
    layout->addWidget(rbAutomatic);
    layout->addLayout(choice);
    finishLayout(layout);
}

void TFormControllerConfig::enableChoice(bool automatic)
{
    // Disabling leaves the selected rows alone, so a change to manual and back keeps the machine
    // and port.
    for (QWidget* widget : std::initializer_list<QWidget*>{lbControllerNameLabel, cbControllerName,
                                                           lbControllerPortLabel, cbControllerPort, btControllerTest})
        widget->setEnabled(automatic);
}

void TFormControllerConfig::FormShow()
{
    const std::string type = ergoDatabase->readConfig("controller/type");
    const bool automatic = !type.empty();
    (automatic ? rbAutomatic : rbManual)->setChecked(true);
    enableChoice(automatic);
    if (!automatic) return;
    QStringList types;
    for (const std::string& entry : entries_)
        types << typeOf(entry);
    // Both sides are cut to the type: a stored "abc" finds the entry "abc/Name". On a first
    // showing, a type not in the list leaves row -1, and refusal then asks for a machine.
    selectIgnoringCase(cbControllerName, types, typeOf(type));
    QStringList ports;
    for (int i = 0; i < cbControllerPort->count(); ++i)
        ports << cbControllerPort->itemText(i);
    selectIgnoringCase(cbControllerPort, ports, QString::fromStdString(ergoDatabase->readConfig("controller/port")));
}

void TFormControllerConfig::rbAutomaticClick()
{
    enableChoice(true);
    // Fills in a missing choice only. An empty list stays at -1, which refusal catches.
    if (cbControllerName->currentIndex() < 0) cbControllerName->setCurrentIndex(0);
    if (cbControllerPort->currentIndex() < 0) cbControllerPort->setCurrentIndex(0);
}

std::string TFormControllerConfig::chosenEntry() const
{
    // -1 means no row and must not reach entries_ as an index.
    const int index = cbControllerName->currentIndex();
    return rbAutomatic->isChecked() && index >= 0 ? entries_[index] : std::string();
}

std::string TFormControllerConfig::chosenPort() const
{
    return rbAutomatic->isChecked() ? cbControllerPort->currentText().toStdString() : std::string();
}

std::string TFormControllerConfig::refusal() const
{
    // Automatic control without a machine would be stored as manual control.
    if (rbAutomatic->isChecked() && (chosenEntry().empty() || chosenPort().empty()))
        return "Debe seleccionar un equipo de zozodazavu.";
    return {};
}

void TFormControllerConfig::writeSettings()
{
    // Under manual control both texts are empty, so an earlier machine and port are cleared
    // together. "abc/Name" is stored as "abc", the form FormShow looks for.
    ergoDatabase->writeConfig("controller/type", typeOf(chosenEntry()).toStdString().c_str());
    ergoDatabase->writeConfig("controller/port", chosenPort().c_str());
}

std::string TFormControllerConfig::okTrace() const
{
    return "Click fControllerConfig.btOK Actualiza configuracion:[tipo: manual: " +
           std::to_string(flag(rbManual->isChecked())) +
           ", automatico: " + std::to_string(flag(rbAutomatic->isChecked())) + ";equipo:'" + chosenEntry() +
           "'; conexion:'" + chosenPort() + "']";
}

void TFormControllerConfig::btControllerTestClick()
{
    const int index = cbControllerName->currentIndex();
    if (index < 0 || !test_) return;
    // exec runs until the dialog closes, so the machine has to be set first.
    test_->setMachine(typeOf(entries_[index]).toStdString(), cbControllerPort->currentText().toStdString(),
                      cbControllerName->currentText());
    test_->exec();
}
