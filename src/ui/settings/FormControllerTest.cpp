/*
 * Drives one machine at a time through worker_ as a small state machine. A click hands the worker
 * one command and calls wait, which records in waiting_ what the answer will be for; resultArrived
 * later takes that state, updates connected_ and started_, logs the outcome and may issue a
 * follow-up command. Start is such a pair: the start first, then the values read beforehand.
 * Closing joins the same path: done notes the result in closeResult_, and closeDown runs when no
 * call is under way, stopping a started machine before the controller goes.
 */
#include "ui/settings/FormControllerTest.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <tuple>

#include "devices/controllers/ErgoController.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/LocalClock.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocolStage.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/WidgetTranslation.h"

namespace {

QPushButton* button(const char* name, const char* text, QWidget* parent)
{
    auto* pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(name);
    // Auto-default buttons answer Enter, so a return typed in a value field could otherwise start
    // or stop the machine.
    pushButton->setAutoDefault(false);
    return pushButton;
}

QLineEdit* valueField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit("0", parent);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight);
    field->setFixedWidth(80);
    return field;
}

QLabel* label(const char* name, const char* text, QWidget* parent)
{
    auto* shown = new QLabel(text, parent);
    shown->setObjectName(name);
    return shown;
}

void showAttention(const std::string& text)
{
    notifier().showMessage(text, MessageType::Warning, MessageButtons::Ok, translated("Atención"));
}

}  // namespace

TFormControllerTest::TFormControllerTest(QWidget* owner) : QDialog(owner)
{
    setObjectName("FormControllerTest");
    setWindowTitle("Prueba del equipo de zozodazavu");
    lbTitle = label("lbTitle", "", this);
    QFont large = lbTitle->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    lbTitle->setFont(large);
    lbTitle->setWordWrap(true);
    btConnect = button("btConnect", "Conectar", this);
    lbBusy = label("lbBusy", "", this);
    lbBusy->hide();
    btStart = button("btStart", "Comenzar", this);
    btStop = button("btStop", "Detener", this);
    btSend = button("btSend", "Enviar", this);
    lbWorkload = label("lbWorkload", "Carga de trabajo", this);
    edWorkload = valueField("edWorkload", this);
    lbWorkloadUnit = label("lbWorkloadUnit", "", this);
    lbSpeed = label("lbSpeed", "Velocidad", this);
    edSpeed = valueField("edSpeed", this);
    lbSpeedUnit = label("lbSpeedUnit", "", this);
    lbIncline = label("lbIncline", "Inclinación", this);
    edIncline = valueField("edIncline", this);
    lbInclineUnit = label("lbInclineUnit", "", this);
    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName("mmLog");
    mmLog->setReadOnly(true);
    mmLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The connected lambda copies operation and handler, since it outlives this call.
    const auto handle = [this](QPushButton* pressed, const char* operation, void (TFormControllerTest::*handler)()) {
        connect(pressed, &QPushButton::clicked, this, [this, operation, handler] {
            runCommand("TFormControllerTest", operation, [&] { (this->*handler)(); });
        });
    };
    handle(btConnect, "btConnectClick", &TFormControllerTest::btConnectClick);
    handle(btStart, "btStartClick", &TFormControllerTest::btStartClick);
    handle(btStop, "btStopClick", &TFormControllerTest::btStopClick);
    handle(btSend, "btSendClick", &TFormControllerTest::btSendClick);

    auto* machine = new QHBoxLayout;
    machine->addWidget(btConnect);
    machine->addWidget(btStart);
    machine->addWidget(btStop);
    machine->addStretch();
    auto* values = new QGridLayout;
    int row = 0;
    // row ends at 3, which puts btSend beneath the three fields.
    for (auto [name, field, unit] :
         {std::tuple{lbWorkload, edWorkload, lbWorkloadUnit}, std::tuple{lbSpeed, edSpeed, lbSpeedUnit},
          std::tuple{lbIncline, edIncline, lbInclineUnit}}) {
        name->setBuddy(field);
        values->addWidget(name, row, 0);
        values->addWidget(field, row, 1);
        values->addWidget(unit, row, 2);
        ++row;
    }
    values->addWidget(btSend, row, 1);
    // The empty column 3 takes the spare width, keeping fields and units to the left.
    values->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbTitle);
    layout->addLayout(machine);
    layout->addWidget(lbBusy);
    layout->addLayout(values);
    layout->addWidget(new QLabel("Log:", this));
    layout->addWidget(mmLog, 1);
    resize(440, 420);
    translateWidgets(this);
}

TFormControllerTest::~TFormControllerTest() = default;

void TFormControllerTest::setMachine(std::string type, std::string port, const QString& title)
{
    type_ = std::move(type);
    port_ = std::move(port);
    lbTitle->setText(title);
}

void TFormControllerTest::showEvent(QShowEvent* event)
{
    runCommand("TFormControllerTest", "FormShow", [this] { FormShow(); });
    QDialog::showEvent(event);
}

void TFormControllerTest::FormShow()
{
    started_ = false;
    connected_ = false;
    mmLog->clear();
    // Read at each showing, so a change of working units counts from the next one; readValues
    // converts from these same units.
    speedUnit_ = ergoDatabase->readConfig("workingUnits/treadmillSpeed");
    inclineUnit_ = ergoDatabase->readConfig("workingUnits/treadmillIncline");
    workloadUnit_ = ergoDatabase->readConfig("workingUnits/ergometerWorkload");
    lbSpeedUnit->setText(QString::fromStdString(speedUnit_));
    lbInclineUnit->setText(QString::fromStdString(inclineUnit_));
    lbWorkloadUnit->setText(QString::fromStdString(workloadUnit_));
    updateControls();
}

void TFormControllerTest::updateControls()
{
    // The buttons need an idle machine, but the fields below stay editable during a call:
    // readValues copies their numbers at the click.
    const bool ready = connected_ && !isBusy();
    btConnect->setEnabled(!connected_ && !isBusy());
    btStart->setEnabled(ready);
    btStop->setEnabled(ready);
    btSend->setEnabled(ready);
    const bool connecting = waiting_ == Waiting::connection;
    // A connection that failed keeps its tries readable.
    mmLog->setEnabled(connected_ || connecting || !mmLog->document()->isEmpty());
    lbBusy->setVisible(connecting);
    // The machine type picks the fields; any type but the cycle ergometer gets speed and incline.
    const bool ergometer = machineType_ == TErgoController::kCycleErgometer;
    for (QWidget* widget : std::initializer_list<QWidget*>{lbWorkload, edWorkload, lbWorkloadUnit})
        widget->setEnabled(connected_ && ergometer);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{lbSpeed, edSpeed, lbSpeedUnit, lbIncline, edIncline, lbInclineUnit})
        widget->setEnabled(connected_ && !ergometer);
}

void TFormControllerTest::addLog(const std::string& text)
{
    addLogLine(translated(text));
}

void TFormControllerTest::addLogLine(const std::string& text)
{
    // TDateTime counts in days, so the seconds since midnight are divided by 86400: 18:00:00 is
    // 64800 / 86400 = 0.75. The 1000.0 keeps the division from being an integer one, which would
    // give 0.
    const LocalTime now = localClock().localNow();
    const TDateTime time = (now.hour * 3600 + now.minute * 60 + now.second + now.millisecond / 1000.0) / 86400;
    mmLog->appendPlainText(QString::fromStdString(timeOfDayText(time) + ": " + text));
}

// A machine that does not answer takes up to three attempts of seconds each: each one is shown as it begins.
void TFormControllerTest::attemptMade(MachineWorker::Command command, int attempt, int attempts)
{
    const std::string of = std::to_string(attempts), number = std::to_string(attempt);
    if (command == MachineWorker::Command::Open && waiting_ == Waiting::connection)
        lbBusy->setText(QString::fromStdString(
            filledIn(translated("Conectando con el equipo: intento %s de %s..."), {number, of})));
    // Attempts count from 1, so attempt 2 is the first sign that the machine did not answer. This
    // line is logged for any command; the label above belongs to connecting alone.
    if (attempt > 1) addLogLine(filledIn(translated("El equipo no respondió; intento %s de %s"), {number, of}));
}

void TFormControllerTest::wait(Waiting waiting)
{
    // Callers give the worker its command first, so one that throws leaves the dialog idle. busy_
    // is both the cursor and the flag isBusy reads; both members must be set before updateControls
    // looks at them.
    waiting_ = waiting;
    if (!busy_) busy_.emplace();
    updateControls();
}

void TFormControllerTest::btConnectClick()
{
    if (type_.empty()) return;
    const std::string question = filledIn(
        translated("Conecte el equipo de zozodazavu al puerto %s \ny presione <Aceptar> cuando esté listo."), {port_});
    if (notifier().showMessage(question, MessageType::Confirmation, MessageButtons::OkCancel, translated("Atención")) !=
        MessageAnswer::Ok)
        return;
    // Connect is enabled only while unconnected and idle, so no machine in use loses its worker
    // here. The handlers go in before open, to be there for the first attempt.
    worker_ = std::make_unique<MachineWorker>();
    worker_->sendAfterRefusals();
    worker_->setResultHandler([this](const MachineWorker::Result& result) {
        runCommand("TFormControllerTest", "resultArrived", [&] { resultArrived(result); });
    });
    worker_->setAttemptHandler([this](MachineWorker::Command command, int attempt, int attempts) {
        runCommand("TFormControllerTest", "attemptMade", [&] { attemptMade(command, attempt, attempts); });
    });
    addLogLine(filledIn(translated("Conectando con el equipo en el puerto %s"), {port_}));
    lbBusy->setText(translatedText("Conectando con el equipo..."));
    worker_->open(type_, port_);
    wait(Waiting::connection);
}

std::optional<std::vector<MachineWorker::Target>> TFormControllerTest::readValues()
{
    struct Field {
        QLineEdit* edit;
        const char* name;
        const std::string& unit;
        const char* invalid;
    };
    // Speed comes before incline, and logValues reads the count of accepted targets in that order.
    // The unit references point at members, so they outlast the vector.
    const std::vector<Field> fields =
        machineType_ == TErgoController::kCycleErgometer
            ? std::vector<Field>{{edWorkload, "workload", workloadUnit_,
                                  "Debe ingresar un valor válido para la carga de trabajo"}}
            : std::vector<Field>{
                  {edSpeed, "speed", speedUnit_, "Debe ingresar un valor válido para la velocidad"},
                  {edIncline, "incline", inclineUnit_, "Debe ingresar un valor válido para la inclinación"}};
    std::vector<MachineWorker::Target> targets;
    for (const Field& field : fields) {
        const std::optional<double> value = numbertext::readDecimal(field.edit->text().toStdString());
        // Zero is accepted. The first bad field ends the reading and nothing already read is
        // returned: speed "5" with incline "-1" gives no targets and puts the focus on the
        // incline.
        if (!value || *value < 0) {
            notifier().showMessage(translated(field.invalid), MessageType::Warning, MessageButtons::Ok);
            field.edit->setFocus();
            return std::nullopt;
        }
        // Throws for a working unit the conversion does not know.
        targets.push_back(
            {field.name, TErgoProtocolStage::convertToDefaultUnits(field.name, *value, field.unit.c_str())});
    }
    return targets;
}

void TFormControllerTest::btStartClick()
{
    if (started_) {
        addLog("El equipo ya está listo");
        return;
    }
    try {
        // Every value is read before the belt moves: a wrong one starts nothing.
        const auto targets = readValues();
        if (!targets) return;
        // Kept until the machine accepts the start; resultArrived sends them then.
        startTargets_ = *targets;
    } catch (const Exception& error) {
        // An unknown unit ends here, before any command has gone to the worker.
        machineFailed(error.message());
        return;
    }
    worker_->start();
    wait(Waiting::start);
}

void TFormControllerTest::btStopClick()
{
    if (!started_) {
        addLog("El equipo ya está parado");
        return;
    }
    worker_->stop();
    wait(Waiting::stop);
}

void TFormControllerTest::btSendClick()
{
    // Values go to a started machine only; before that a click just logs.
    if (!started_) {
        addLog("No ha comenzado el equipo");
        return;
    }
    sendValues(Waiting::values);
}

bool TFormControllerTest::sendValues(Waiting waiting)
{
    try {
        // Reads the fields afresh, not startTargets_, so Send uses what is on screen now.
        const auto targets = readValues();
        if (!targets) return false;
        worker_->targets(*targets);
    } catch (const Exception& error) {
        machineFailed(error.message());
        return false;
    }
    wait(waiting);
    return true;
}

void TFormControllerTest::machineFailed(const std::string& message)
{
    // The same trace opening serves start, stop and conversion failures as well, so the message
    // tells them apart.
    Traza::instancia()->imprimir(0, "fControllerTest.Error al conectar con el equipo: " + message);
    showAttention(message);
}

void TFormControllerTest::connectionFailed(const std::string& message)
{
    // Unconnected again: the operator may switch the machine on and try once more.
    worker_.reset();
    // The cursor and buttons are back to normal before machineFailed opens its box.
    busy_.reset();
    updateControls();
    machineFailed(message);
}

void TFormControllerTest::resultArrived(const MachineWorker::Result& result)
{
    // Taken and cleared first, because a case below may call wait and set a new state, which
    // clearing afterwards would wipe out.
    const Waiting was = waiting_;
    waiting_ = Waiting::nothing;
    busy_.reset();
    switch (was) {
        case Waiting::connection:
            if (result.accepted) {
                connected_ = true;
                machineType_ = result.machineType;
                addLog("Conexión OK");
            } else {
                addLogLine(translated("Conexión fallida: ") + result.failure);
                connectionFailed(result.failure);
            }
            break;
        case Waiting::start:
            if (result.accepted) {
                // Counted as started at once, so closing stops it whatever the values do.
                started_ = true;
                worker_->targets(startTargets_);
                wait(Waiting::startValues);
            } else {
                addLog("Start Error");
            }
            break;
        case Waiting::values:
        case Waiting::startValues:
            logValues(result);
            // Start OK reports the accepted start, not the values: a treadmill with one accepted
            // target logs Incline Error, Speed OK, Start OK.
            if (was == Waiting::startValues) addLog("Start OK");
            break;
        case Waiting::stop:
            // A refused stop leaves started_ true, so Stop can be tried again and closing will try
            // too.
            if (result.accepted) {
                addLog("Stop OK");
                started_ = false;
            } else {
                addLog("Stop Error");
            }
            break;
        case Waiting::closingStop:
            if (!result.accepted)
                showAttention(translated("No se pudo detener el equipo de zozodazavu. Deténgalo en forma manual."));
            // Cleared even after a refusal; otherwise closeDown would send the stop again and the
            // dialog might not close.
            started_ = false;
            break;
        case Waiting::nothing:
            break;
    }
    // A failed connection has already been reported by connectionFailed.
    if (!result.failure.empty() && was != Waiting::connection) machineFailed(result.failure);
    updateControls();
    // Goes on with a close asked for during the call. closeDown may wait for a stop of its own,
    // hence the second isBusy test before settled.
    if (closeResult_ && !isBusy()) closeDown();
    if (!isBusy()) emit settled();
}

void TFormControllerTest::logValues(const MachineWorker::Result& result)
{
    if (machineType_ == TErgoController::kCycleErgometer) {
        addLog(result.acceptedTargets > 0 ? "Workload OK" : "Workload Error");
        return;
    }
    // The count is read in the order speed, incline: 0 logs Speed Error, 1 logs Incline Error and
    // Speed OK, 2 logs Incline OK and Speed OK.
    if (result.acceptedTargets == 0) {
        addLog("Speed Error");
        return;
    }
    addLog(result.acceptedTargets > 1 ? "Incline OK" : "Incline Error");
    addLog("Speed OK");
}

void TFormControllerTest::done(int result)
{
    // The first result asked for stands if the operator closes again while a call runs. The dialog
    // stays open until closeDown finishes.
    if (!closeResult_) closeResult_ = result;
    // A call under way is waited for: its result goes on with the closing.
    if (isBusy()) return;
    closeDown();
}

void TFormControllerTest::closeDown()
{
    for (QLineEdit* field : {edWorkload, edSpeed, edIncline})
        field->setText("0");
    // A started machine takes two passes: this one sends the stop and returns, and the next, after
    // resultArrived has cleared started_, reaches release.
    if (worker_ && started_) {
        worker_->stop();
        wait(Waiting::closingStop);
        return;
    }
    release();
    const int result = closeResult_.value_or(QDialog::Rejected);
    // Emptied before the dialog hides, or the first answer of the next showing would close it. The
    // QDialog version is called by name because done itself would come back here.
    closeResult_.reset();
    QDialog::done(result);
}

void TFormControllerTest::release()
{
    // The worker's thread deletes the controller, as it made it.
    worker_.reset();
    connected_ = false;
    started_ = false;
    machineType_ = TErgoController::kTreadmill;
}
