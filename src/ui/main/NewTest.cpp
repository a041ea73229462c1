/*
 * Takes one new exercise test from its settings to the review window as steps in which one starts
 * the next, with two breaks where control returns to the event loop: while the machine opens and
 * while the beats are classified. The steps share the transport, device, source, machine and study
 * kept as members. Work after the settings runs through guarded, whose failure path tears the
 * chain down, closes the study, reports and finishes, so a step that gets false back just returns.
 * The study pointer leaves its member before it is closed or handed on.
 */
#include "ui/main/NewTest.h"

#include <strings.h>
#include <QDialog>
#include <QMetaObject>

#include "classification/clustering/PostTestClassification.h"
#include "devices/ErgoDevice.h"
#include "devices/ErgoSimulatorConnection.h"
#include "devices/ErgoSource.h"
#include "devices/FTDIConnection.h"
#include "devices/controllers/ErgoController.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "platform/ftdi/LibFtdiDriver.h"
#include "signal/core/Signal.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "trace/Traza.h"
#include "ui/common/BusyCursor.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/SaveFailure.h"
#include "ui/common/StudyCaption.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/main/MainForm.h"
#include "ui/session/FormPreStudyDialog.h"
#include "ui/session/FormSession.h"
#include "ui/settings/FormSourceConfig.h"
#include "ui/settings/ProtocolFrame.h"

namespace {

void trace(const std::string& line)
{
    Traza::instancia()->imprimir(0, line);
}

MessageAnswer attention(const char* text, MessageButtons buttons = MessageButtons::Ok)
{
    return notifier().showMessage(translated(text), MessageType::Warning, buttons, translated("Atención"));
}

bool sameText(const std::string& text, const char* name)
{
    return strcasecmp(text.c_str(), name) == 0;
}

// What the study record says of the equipment of the dialog's protocol type.
const char* equipmentText(int protocolType)
{
    // The array follows the dialog's numbering: 0 gives TREADMILL, 3 gives GENERIC. A negative
    // number, or 4 and up, gives a single space instead of reading outside the array.
    static const char* const texts[] = {"TREADMILL", "ERGOMETER", "ECG", "GENERIC"};
    return protocolType >= 0 && protocolType < 4 ? texts[protocolType] : " ";
}

// The unit answered as the expected kind, or the failure says why not.
void checkIdentification(int result)
{
    if (result == ErgoDevice::kNoCommunication)
        throw Exception(translated(
            "No se pudo establecer la comunicación con el equipo. Verifique que se encuentre correctamente conectado"));
    if (result == ErgoDevice::kWrongDevice)
        throw Exception(
            translated("El dispositivo de adquisición no se corresponde con el software que está ejecutando."));
}

// Holds the live window just for the length of run. Its exec keeps run in a nested event loop, and
// that loop is what lets terminate reach the window meanwhile.
class LiveWindowRunner final : public LiveTestRunner {
public:
    explicit LiveWindowRunner(const SessionWindows& windows) : windows_(windows) {}
    void run(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, std::unique_ptr<MachineWorker> machine,
             const QString& caption) override
    {
        window_ = std::make_unique<TFormSession>(nullptr, &source, &study, protocol, std::move(machine), windows_);
        window_->setWindowTitle(caption);
        window_->setWindowState(Qt::WindowMaximized);
        window_->exec();
        window_.reset();
    }
    void terminate() override
    {
        if (window_) window_->terminateTest();
    }

private:
    SessionWindows windows_;
    std::unique_ptr<TFormSession> window_;
};

}  // namespace

std::unique_ptr<LiveTestRunner> makeLiveWindowRunner(const SessionWindows& windows)
{
    return std::make_unique<LiveWindowRunner>(windows);
}

UnitTransport makeUnitTransport(const std::string& source, const std::string& programFolder)
{
    UnitTransport transport;
    if (sameText(source, "usbV2")) {
        transport.driver = std::make_unique<LibFtdiDriver>();
        // The connection is built on the driver object itself. Returning the struct moves the
        // pointer, while the driver stays at the same address.
        auto connection = std::make_unique<FTDIConnection>(*transport.driver);
        configureAsTheMainWindowDoes(*connection);
        transport.connection = std::move(connection);
    } else if (sameText(source, "demo1000")) {
        // The replay starts again after the identify reply, byte 0.
        transport.connection =
            std::make_unique<ErgoSimulatorConnection>(programFolder + "/ecg1000.bin", 1, ErgoDevice::kFrameBytes);
    } else {
        throw Exception(translated("El origen de grabación definido no es válido"));
    }
    return transport;
}

NewTest::NewTest(TMainForm& mainForm, const RunLongWindows& windows, const NewTestSeams& seams)
    : mainForm_(mainForm), windows_(windows), seams_(seams)
{
}

// Defined here, where BusyCursor and ErgoSource are complete types; unique_ptr needs that to
// delete them, and the header merely declares them.
NewTest::~NewTest() = default;

void NewTest::start()
{
    if (!askSettings()) {
        finish();
        return;
    }
    guarded(Row::Chain, [this] { buildChain(); });
}

void NewTest::terminate()
{
    // Set even when no test is running: keepStudy reads it after the live window has closed and
    // then skips its question.
    terminated_ = true;
    if (runner_) runner_->terminate();
}

bool NewTest::askSettings()
{
    if (ergoDatabase->readConfig("adquisition/source").empty()) {
        attention("Debe definir el origen de la grabación para poder adquirir la señal.");
        if (windows_.sourceConfig) windows_.sourceConfig->exec();
        return false;
    }
    // Read before the dialog opens and kept for buildChain. substr cuts a longer text and returns
    // a shorter one whole; an empty type means that no machine is used.
    controllerType_ = ergoDatabase->readConfig("controller/type").substr(0, 255);
    controllerPort_ = ergoDatabase->readConfig("controller/port").substr(0, 63);
    TFormStudyData* dialog = windows_.studyData;
    if (!dialog) return false;
    dialog->setNewStudyMode(true);
    dialog->setRiskFactors(ergoDatabase->getRiskFactorTable());
    return dialog->exec() == QDialog::Accepted;
}

void NewTest::buildChain()
{
    mainForm_.repaintHome();
    const std::string source = ergoDatabase->readConfig("adquisition/source").substr(0, 63);
    if (sameText(source, "usbV2")) {
        bool cluster = ergoDatabase->readConfig("show/classification").substr(0, 71) == "1";
        if (windows_.preStudyDialog) {
            windows_.preStudyDialog->setClassifyAtEnd(cluster);
            cluster = windows_.preStudyDialog->classifyAtEnd();
        }
        mainForm_.setClassifyAfterTest(cluster);
        busy_ = std::make_unique<BusyCursor>();
    }
    transport_ = seams_.makeTransport(source);
    // The layers rest on raw pointers, the device on the connection and the source on the device,
    // so they are built from the bottom up.
    device_ = std::make_unique<ErgoDevice>(transport_.connection.get(), transport_.deviceTiming);
    device_->open();  // a transport that does not open fails the identification
    checkIdentification(device_->identify());
    source_ = std::make_unique<ErgoSource>(device_.get());
    busy_.reset();
    if (controllerType_.empty()) {
        createStudy();
        return;
    }
    const std::string prompt = numbertext::formatC(
        translated("Conecte el equipo de zozodazavu al puerto %s \ny presione <Aceptar> cuando esté listo.").c_str(),
        controllerPort_.c_str());
    if (notifier().showMessage(prompt, MessageType::Warning, MessageButtons::OkCancel, translated("Atención")) !=
        MessageAnswer::Ok) {
        // A cancelled prompt is no failure: the road ends without a message, and no study exists
        // yet that would need closing.
        tearDown();
        finish();
        return;
    }
    // The machine may take its time to answer: the window goes on meanwhile.
    busy_ = std::make_unique<BusyCursor>();
    machine_ = std::make_unique<MachineWorker>();
    // The road goes on once the delivery has returned: until then the worker counts its answer as undelivered,
    // and a live test run inside it would never see the machine settled.
    machine_->setResultHandler([this](const MachineWorker::Result& result) {
        // The result is copied into the lambda because the call runs after the handler has
        // returned. With this as context object, Qt runs it in this object's thread and drops it
        // if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, result] { controllerOpened(result); }, Qt::QueuedConnection);
    });
    machine_->open(controllerType_, controllerPort_);
}

// Runs from the event loop, outside buildChain's guard, hence a guard of its own. createStudy has
// another inside it: a failure caught there is shown once, with the Database texts, and the outer
// guard then sees a normal return.
void NewTest::controllerOpened(const MachineWorker::Result& result)
{
    busy_.reset();
    guarded(Row::Chain, [&] {
        if (!result.accepted) throw Exception(result.failure);
        machineType_ = result.machineType;
        createStudy();
    });
}

void NewTest::createStudy()
{
    TFormStudyData& dialog = *windows_.studyData;
    const bool created = guarded(Row::Database, [&] {
        Ergo::StudyData& record = dialog.studyData();
        record.status = TErgoStudy::PROCESSED_STUDY;
        record.ECGSampleFormat = "";
        record.ECGChannels = numbertext::formatC("%i", source_->getChannelCount());
        record.ECGSamplingRate = numbertext::formatC("%i", source_->getSampleRate());
        record.ECGResolution = numbertext::formatC("%i", source_->getResolution());
        record.ECGGainMin = numbertext::formatC("%.2f", source_->getMinValue());
        record.ECGGainMax = numbertext::formatC("%.2f", source_->getMaxValue());
        record.protocolType = equipmentText(dialog.protocolType());
        Ergo::PatientData& patient = dialog.patientData();
        // Back to back: the study takes the number the patient was just given.
        ergoDatabase->addPatient(patient);
        record.patientId = patient.id;
        study_ = ergoDatabase->createStudy(record);
        study_->setPatientId(patient.id);
        study_->getRiskFactors() = dialog.getRiskFactors();
        protocol_ = dialog.protocolFrame() ? dialog.protocolFrame()->getProtocol() : TErgoProtocol();
        const int type = protocol_.getType();
        // A mismatch warns and lets the test go on. A treadmill protocol with a cycle ergometer
        // connected warns; other protocol types, or no machine, do not.
        if (machine_ && ((type == TErgoProtocol::TREADMILL && machineType_ != TErgoController::kTreadmill) ||
                         (type == TErgoProtocol::ERGOMETER && machineType_ != TErgoController::kCycleErgometer)))
            attention(
                "ATENCIÓN: El tipo de protocolo seleccionado no coincide\ncon el tipo de equipo de zozodazavu "
                "conectado a la PC.\n\nEl estudio se iniciará normalmente, pero deberá accionar\nel equipo en forma "
                "manual en caso de error.");
    });
    if (created) runLiveTest();
}

void NewTest::runLiveTest()
{
    const bool ran = guarded(Row::Database, [this] {
        const QString caption = "Ostreline Zozodazavu - " + studyCaption(*study_);
        runner_ = seams_.makeRunner();
        // Hidden rather than moved away, and shown again as it was: the run goes on without visible windows.
        const Qt::WindowStates state = mainForm_.windowState();
        mainForm_.hide();
        struct ShownAgain {
            TMainForm& window;
            Qt::WindowStates state;
            ~ShownAgain()
            {
                // This also runs when the test throws, and before the guard's catch block, so the
                // main window is back when the error message appears. Setting the state first lets
                // show bring the window up in it.
                window.setWindowState(state);
                window.show();
            }
        } shownAgain{mainForm_, state};
        // Ownership of the machine passes to the test, so machine_ is null afterwards and the
        // later tearDown finds nothing of it to release.
        runner_->run(*source_, *study_, protocol_, std::move(machine_), caption);
        runner_.reset();
        trace("fSession eliminado correctamente");
    });
    if (!ran) return;
    // The unit is released before keepStudy may wait for an answer. tearDown leaves the study open
    // for the steps below.
    tearDown();
    if (!keepStudy()) {
        if (guarded(Row::Database, [this] { discardStudy(); })) finish();
        return;
    }
    const bool saved = guarded(Row::Database, [this] {
        trace("Controller eliminado correctamente. Cambiando el estado del estudio");
        study_->setStatus(TErgoStudy::PROCESSED_STUDY);
        // What the live test wrote stays; the classification and the review go on.
        saveStudyEdits("fMain.NuevoEstudio", study_);
        trace("Estado del estudio cambiado correctamente. Realizando clasificación de latidos");
    });
    if (saved) classify();
}

// One recorded sample is enough to keep the study without asking. With none, an answer other than
// Yes discards it.
bool NewTest::keepStudy() const
{
    // A program being closed asks nothing: the study stays for the user to open or delete.
    if (terminated_ || study_->getSignal()->getSampleCount() > 0) return true;
    return notifier().showMessage(translated("La prueba se cerró antes de comenzar: el estudio no tiene señal "
                                             "grabada.\n¿Desea conservar el estudio?"),
                                  MessageType::Confirmation, MessageButtons::YesNo,
                                  translated("Atención")) == MessageAnswer::Yes;
}

void NewTest::discardStudy()
{
    const int studyId = study_->getId();
    const int patientId = study_->getPatientId();
    // Taken out of study_ first, so the failure path cannot close it a second time. If the close
    // is refused the pointer goes back, and closeStudyAfterFailure then saves the study and tries
    // again.
    TErgoStudy* closing = std::exchange(study_, nullptr);
    if (!ergoDatabase->closeStudy(closing)) {
        study_ = closing;
        throw Exception(saveFailureText(ergoDatabase->getLastSaveFailure()));
    }
    const std::string failure = ergoDatabase->deleteStudy(studyId);
    if (!failure.empty()) {
        // Closed and listed: the organizer can delete it later.
        trace("Estudio no eliminado Id:" + numbertext::formatInt(studyId) + ": " + failure);
        notifier().showMessage(failure, MessageType::Error, MessageButtons::Ok, translated("Atención"));
        // The guard counts this as success, so the road ends normally. The patient stays, since
        // the study still refers to it.
        return;
    }
    trace("Estudio eliminado Id:" + numbertext::formatInt(studyId));
    // The patient record was made for this study alone, unless another study has taken it since.
    Ergo::StudyData other;
    for (bool more = ergoDatabase->getFirstStudy(other); more; more = ergoDatabase->getNextStudy(other))
        if (other.patientId == patientId) return;
    ergoDatabase->deletePatient(patientId);
}

// May run again after runLiveTest has called it, as when a later step fails: parts already
// released are null by then. The live window goes first because it works on the source and the
// study. study_ is not touched; the callers decide what becomes of it.
void NewTest::tearDown()
{
    runner_.reset();
    // A source whose thread still runs would read through the transport about to go.
    if (source_ && source_->isAcquiring()) source_->stop();
    if (transport_.connection) {
        trace("Cerrando conexión con el equipo");
        transport_.connection->close();
        trace("Eliminando la conexión con el equipo");
        transport_ = {};
    }
    if (device_) {
        trace("Eliminando objeto device");
        device_.reset();
    }
    trace("Eliminando objeto source");
    source_.reset();
    trace("Eliminando controller");
    try {
        machine_.reset();
    } catch (const std::exception& error) {
        trace(std::string("Error al eliminar el controller: ") + error.what());
    }
}

void NewTest::classify()
{
    mainForm_.classifyBeats(study_, [this](std::exception_ptr failure) { classified(failure); });
}

// failure is null when the classification succeeded. Otherwise it is rethrown inside the guard and
// reported like an error of the steps after it.
void NewTest::classified(std::exception_ptr failure)
{
    const bool reopened = guarded(Row::Database, [&] {
        if (failure) std::rethrow_exception(failure);
        const int studyId = study_->getId();
        trace("Cerrando el estudio");
        TErgoStudy* closing = std::exchange(study_, nullptr);
        if (!ergoDatabase->closeStudy(closing)) {
            study_ = closing;
            throw Exception(saveFailureText(ergoDatabase->getLastSaveFailure()));
        }
        trace("Abriendo el estudio");
        study_ = ergoDatabase->openStudy(studyId);
        // A study that is not found leaves study_ null, so the failure path has nothing to save or
        // close.
        if (!study_) throw Exception(numbertext::formatC(translated("No se encontró el estudio %d.").c_str(), studyId));
        trace("Actualizando los resultados del analisis");
        mainForm_.updateAnalysisResults(study_);
    });
    if (!reopened) return;
    const bool shown = guarded(Row::Chain, [this] {
        trace("Abriendo el estudio para edicion");
        // The window holds the study from here on; one that cannot be built closes it.
        mainForm_.openStudyWindow(std::exchange(study_, nullptr));
        trace("Estudio abierto correctamente");
    });
    if (shown) finish();
}

// Turns whatever the body throws into false. By then fail has cleaned up and called finish, so the
// caller has nothing left to do but return. True means a normal return, which includes an early
// one such as a cancelled prompt.
bool NewTest::guarded(Row row, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (...) {
        fail(row, std::current_exception());
        return false;
    }
}

// The order matters: the chain stops using the study before it is closed, and the waiting cursor
// goes before the message appears. Neither unit nor study is held while the user reads it.
void NewTest::fail(Row row, std::exception_ptr failure)
{
    tearDown();
    busy_.reset();
    closeStudyAfterFailure();
    static constexpr GuardTexts kDatabaseTexts{
        "Error al crear estudio (1): ", "Error (1) al crear estudio: ", "Error no especificado al crear estudio"};
    static constexpr GuardTexts kChainTexts{
        "Error al crear estudio (3): ", "Error (3) al crear estudio: ", "Error no especificado al crear estudio"};
    // Thrown again so that runGuarded can catch and report it. The row picks the set of texts: a
    // wrong unit found in buildChain gets those with (3).
    runGuarded("", row == Row::Chain ? kChainTexts : kDatabaseTexts, [&] { std::rethrow_exception(failure); });
    finish();
}

void NewTest::closeStudyAfterFailure()
{
    if (!study_) return;
    TErgoStudy* study = std::exchange(study_, nullptr);
    const std::string number = numbertext::formatInt(study->getId());
    // Written as far as it can be, then closed, so it can be opened or deleted without a restart.
    if (!ergoDatabase->saveStudy(study))
        trace("Error al guardar el estudio " + number + ": " + ergoDatabase->getLastSaveFailure());
    // Tried even when the save failed. Neither refusal is thrown, so the failure that led here is
    // still the one shown.
    if (ergoDatabase->closeStudy(study))
        trace("Estudio " + number + " cerrado tras el error");
    else
        trace("No se pudo cerrar el estudio " + number + ": " + ergoDatabase->getLastSaveFailure());
}

void NewTest::finish()
{
    if (ended_) return;
    // Set before the signal, so a slot asking hasEnded gets true and a second finish emits
    // nothing.
    ended_ = true;
    emit finished();
}
