// "Nuevo estudio" from the main window over the demonstration transport and
// a generated recording, the live test run by the headless operator or by a
// runner that fails: the road's steps and trace lines, what it records, its
// failures and what each leaves behind, and the classification's progress.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "classification/classes/RawFileBeatClassification.h"
#include "devices/ErgoSource.h"
#include "platform/qt/QtMainThread.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "support/ThreadCount.h"
#include "trace/Traza.h"
#include "ui/main/ClassificatorProgress.h"
#include "ui/main/FrameHome.h"
#include "ui/main/NewTestFixture.h"
#include "ui/session/FormSession.h"

namespace new_test_test {

using namespace newtest;

namespace {

// Whether the lines were traced in that order, others between them.
bool inOrder(const TraceLines& trace, const std::vector<std::string>& expected)
{
    std::size_t next = 0;
    for (const std::string& line : trace.texts())
        if (next < expected.size() && line == expected[next]) ++next;
    if (next < expected.size()) ADD_FAILURE() << "not traced in order: " << expected[next];
    return next == expected.size();
}

class NewTestTest : public NewTestFixture {
protected:
    // The one study is listed and closed, and opens again with its beats.
    static void expectTheStudyClosedListedAndWhole()
    {
        const std::vector<Ergo::StudyData> listed = listedStudies();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_FALSE(ergoDatabase->isStudyOpen(listed[0].id));
        TErgoStudy* reopened = ergoDatabase->openStudy(listed[0].id);
        ASSERT_NE(reopened, nullptr);
        EXPECT_GT(reopened->getBeatList()->getCount(), 10);
        EXPECT_TRUE(ergoDatabase->closeStudy(reopened));
    }

    // No patient nor study was created, the whole chain was released in order and the cursor is back.
    static void expectNothingCreatedAndTheChainReleased(const TraceLines& trace)
    {
        EXPECT_TRUE(listedStudies().empty());
        Ergo::PatientData patient;
        EXPECT_FALSE(ergoDatabase->getFirstPatient(patient));
        EXPECT_TRUE(inOrder(trace, {"Cerrando conexión con el equipo", "Eliminando la conexión con el equipo",
                                    "Eliminando objeto device", "Eliminando objeto source", "Eliminando controller"}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

// A runner whose live window refuses to be built, as the manager refuses a protocol.
class FailingRunner : public LiveTestRunner {
public:
    explicit FailingRunner(std::function<void(Source&)> fail) : fail_(std::move(fail)) {}
    void run(Source& source, TErgoStudy&, const TErgoProtocol&, std::unique_ptr<MachineWorker>, const QString&) override
    {
        fail_(source);
    }
    void terminate() override {}

private:
    std::function<void(Source&)> fail_;
};

// A machine of that kind set on that port while it lives, its worker answering on the GUI thread.
struct MachineOnCom3 {
    explicit MachineOnCom3(const char* type, const std::string& port = "COM3")
    {
        setMainThread(&thread);
        SettingsStore settings;
        settings.writeConfig("controller/type", type);
        settings.writeConfig("controller/port", port.c_str());
    }
    ~MachineOnCom3() { setMainThread(nullptr); }
    QtMainThread thread;
};

// The process can write no more to any file, as on a full disk, without being stopped for it; then it can again.
void fillTheDisk()
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit full{0, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &full);
}

void freeTheDisk()
{
    const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &lifted);
    std::signal(SIGXFSZ, SIG_DFL);
}

// Every box's text, each answered Ok.
struct CapturedBoxes : Notifier {
    std::vector<std::string> texts;
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string&) override
    {
        texts.push_back(text);
        return MessageAnswer::Ok;
    }
};

// The trace, which lost lines while the disk was full, takes them again before the next test.
bool traceWritesAgain()
{
    TraceLines after;
    return QTest::qWaitFor(
        [&] {
            Traza::instancia()->imprimir(0, "disco con lugar");
            return after.has("disco con lugar");
        },
        3000);
}

}  // namespace

TEST_F(NewTestTest, AWholeTestOnTheDemonstrationSourceIsRecordedClassifiedReopenedAndShown)
{
    TraceLines trace;
    QSignalSpy bar(window->progressClassification, &QProgressBar::valueChanged);
    runNewTest();

    ReviewWindow* review = window->activeReviewWindow();
    ASSERT_NE(review, nullptr);
    TErgoStudy* study = review->getStudy();
    EXPECT_EQ(review->windowTitle().toStdString().rfind("Estudio: Ana Paz - ", 0), 0u);
    EXPECT_EQ(study->getStatus(), TErgoStudy::PROCESSED_STUDY);
    EXPECT_GT(study->getBeatList()->getCount(), 10);
    // The demonstration path leaves the beats unclustered: class 0 and the discarded -1 only.
    TBeatClassification& classes = *study->getBeatClassification();
    EXPECT_EQ(classes.getClassCount(), 0);
    EXPECT_GT(classes.getUnclassifiedClass()->getBeatCount(), 10);
    // The patient record is the patient just entered.
    Ergo::PatientData patient;
    ASSERT_TRUE(ergoDatabase->findPatient(study->getPatientId(), patient));
    EXPECT_EQ(patient.surname, "Paz");
    EXPECT_EQ(patient.name, "Ana");
    const std::vector<Ergo::StudyData> listed = listedStudies();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ECGChannels, "13");
    EXPECT_EQ(listed[0].ECGSamplingRate, "1000");
    EXPECT_EQ(listed[0].ECGGainMin, "-5.34");
    EXPECT_EQ(listed[0].protocolType, "TREADMILL");
    EXPECT_TRUE(window->panelClassificationProgress->isHidden());
    EXPECT_TRUE(window->menuBar()->isEnabled());
    EXPECT_FALSE(bar.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(inOrder(
        trace, {"Click en fmain.Nuevo estudio", "fSession eliminado correctamente", "Cerrando conexión con el equipo",
                "Eliminando la conexión con el equipo", "Eliminando objeto device", "Eliminando objeto source",
                "Eliminando controller", "Controller eliminado correctamente. Cambiando el estado del estudio",
                "Estado del estudio cambiado correctamente. Realizando clasificación de latidos", "Cerrando el estudio",
                "Abriendo el estudio", "Actualizando los resultados del analisis", "Abriendo el estudio para edicion",
                "Estudio abierto correctamente"}));
}

TEST_F(NewTestTest, WithoutASourceTheUserIsToldToChooseOneAndNoTestStartsEvenWhenOneWasChosen)
{
    SettingsStore().writeConfig("adquisition/source", "");
    ScriptedNotifier notifier({{"Debe definir el origen de la grabación para poder adquirir la señal.",
                                MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
    ModalRunner<TFormSourceConfig> sourceDialog;
    window->action("FileNew")->trigger();
    EXPECT_TRUE(sourceDialog.answered());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }));
    EXPECT_TRUE(listedStudies().empty());
}

TEST_F(NewTestTest, ACancelledStudyDataDialogCreatesNothing)
{
    TraceLines trace;
    runNewTest(false);
    EXPECT_TRUE(listedStudies().empty());
    EXPECT_FALSE(trace.has("Eliminando objeto source"));
}

// Each failure's message, after which no study stays open, a created one stays listed and the screen is free.
TEST_F(NewTestTest, EachFailureIsShownWithItsStepsNumberAndLeavesACreatedStudyClosedAndListed)
{
    struct Case {
        const char* source;
        std::function<void(Source&)> runnerFailure;  // none: the headless operator runs the test
        std::string shown;
        std::string traced;
        std::size_t listed;
    };
    const std::vector<Case> cases = {
        {"usb",
         {},
         "Error (3) al crear estudio: El origen de grabación definido no es válido",
         "Error al crear estudio (3): El origen de grabación definido no es válido",
         0},
        {"demo 1000",
         {},
         "Error (3) al crear estudio: El origen de grabación definido no es válido",
         "Error al crear estudio (3): El origen de grabación definido no es válido",
         0},
        {"demo1000", [](Source&) { throw Exception("El protocolo no tiene etapas"); },
         "Error (1) al crear estudio: El protocolo no tiene etapas",
         "Error al crear estudio (1): El protocolo no tiene etapas", 1},
        {"demo1000", [](Source&) { throw std::runtime_error("sin memoria"); },
         "Error (1) al crear estudio: sin memoria", "Error al crear estudio (1): sin memoria", 1},
        {"demo1000", [](Source&) { throw 7; }, "Error no especificado al crear estudio",
         "Error no especificado al crear estudio", 1},
    };
    std::size_t listedBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SettingsStore().writeConfig("adquisition/source", c.source);
        makeRunner = [&c]() -> std::unique_ptr<LiveTestRunner> {
            return std::make_unique<FailingRunner>(c.runnerFailure);
        };
        TraceLines trace;
        {
            ScriptedNotifier notifier({{c.shown, MessageButtons::Ok, MessageAnswer::Ok, ""}});
            runNewTest();
        }
        EXPECT_TRUE(trace.has(c.traced));
        const std::vector<Ergo::StudyData> listed = listedStudies();
        ASSERT_EQ(listed.size(), listedBefore + c.listed);
        listedBefore = listed.size();
        for (const Ergo::StudyData& study : listed)
            EXPECT_FALSE(ergoDatabase->isStudyOpen(study.id)) << study.id;
        EXPECT_EQ(window->activeReviewWindow(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(NewTestTest, AUnitThatDoesNotAnswerIsToldAndItsTransportReleasedSoASecondAttemptOpensItAgain)
{
    std::filesystem::remove(recording);
    const std::string shown =
        "Error (3) al crear estudio: No se pudo establecer la comunicación con el equipo. Verifique que se encuentre "
        "correctamente conectado";
    {
        ScriptedNotifier notifier({{shown, MessageButtons::Ok, MessageAnswer::Ok, ""}});
        runNewTest();
    }
    std::ofstream(recording, std::ios::binary) << recordingBytes();
    runNewTest();
    EXPECT_NE(window->activeReviewWindow(), nullptr);
}

// A unit of another kind, or a demonstration recording that cannot stand for the unit, is told; the transport is
// released and nothing created, so a recording named with blanks around its source opens afterwards.
TEST_F(NewTestTest, AUnitOrRecordingThatCannotBeIdentifiedIsToldAndCreatesNothing)
{
    const std::string silent =
        "No se pudo establecer la comunicación con el equipo. Verifique que se encuentre correctamente conectado";
    const std::string wrong = "El dispositivo de adquisición no se corresponde con el software que está ejecutando.";
    const std::string id(1, static_cast<char>(ErgoDevice::DEVICE_ID));
    const std::string otherId(1, static_cast<char>(0xC8));
    struct Case {
        const char* what;
        const char* source;
        std::optional<std::string> recording;  // none: no file
        std::uint8_t unitId;
        std::string reason;
    };
    const Case cases[] = {
        {"a USB unit of another kind", "usbV2", recordingBytes(), 0xC8, wrong},
        {"a missing recording", "demo1000", std::nullopt, ErgoDevice::DEVICE_ID, silent},
        {"an empty recording", "demo1000", "", ErgoDevice::DEVICE_ID, silent},
        {"the id alone", "demo1000", id, ErgoDevice::DEVICE_ID, silent},
        {"the id and part of a frame", "demo1000", id + recordingBytes().substr(1, ErgoDevice::kFrameBytes - 1),
         ErgoDevice::DEVICE_ID, silent},
        {"a recording of another id", "demo1000", otherId + recordingBytes().substr(1), ErgoDevice::DEVICE_ID, wrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore().writeConfig("adquisition/source", c.source);
        std::filesystem::remove(recording);
        if (c.recording) std::ofstream(recording, std::ios::binary) << *c.recording;
        unitId = c.unitId;
        TraceLines trace;
        {
            ScriptedNotifier notifier(
                {{"Error (3) al crear estudio: " + c.reason, MessageButtons::Ok, MessageAnswer::Ok, ""}});
            runNewTest();
        }
        EXPECT_TRUE(trace.has("Eliminando la conexión con el equipo"));
        EXPECT_TRUE(listedStudies().empty());
        Ergo::PatientData patient;
        EXPECT_FALSE(ergoDatabase->getFirstPatient(patient));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    SettingsStore().writeConfig("adquisition/source", " demo1000 ");
    std::ofstream(recording, std::ios::binary) << recordingBytes();
    runNewTest();
    EXPECT_EQ(listedStudies().size(), 1u);
    EXPECT_NE(window->activeReviewWindow(), nullptr);
}

TEST_F(NewTestTest, TheTearDownStopsASourceStillAcquiringBeforeItsTransportIsClosed)
{
    TraceLines trace;
    makeRunner = []() -> std::unique_ptr<LiveTestRunner> {
        return std::make_unique<FailingRunner>([](Source& source) {
            source.start();
            throw Exception("falla");
        });
    };
    ScriptedNotifier notifier({{"Error (1) al crear estudio: falla", MessageButtons::Ok, MessageAnswer::Ok, ""}});
    runNewTest();
    EXPECT_TRUE(inOrder(trace, {"Deteniendo el proceso de adquisicion", "Cerrando conexión con el equipo",
                                "Eliminando la conexión con el equipo", "Eliminando objeto device",
                                "Eliminando objeto source", "Eliminando controller"}));
    // A source already stopped is not stopped again: once in the whole run.
    EXPECT_EQ(trace.count("Deteniendo el proceso de adquisicion"), 1);
}

TEST_F(NewTestTest, TheGainsAreWrittenWithAPointWhateverTheLocale)
{
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "es_ES.UTF-8", "de_DE.utf8", "es_ES.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = true;
            break;
        }
    if (!comma) GTEST_SKIP() << "no comma-decimal locale is installed (see locale -a)";
    runNewTest();
    std::setlocale(LC_NUMERIC, previous.c_str());
    const std::vector<Ergo::StudyData> listed = listedStudies();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ECGGainMin, "-5.34");
    EXPECT_EQ(listed[0].ECGGainMax, "5.34");
}

TEST_F(NewTestTest, WhileTheClassificationRunsTheWindowPaintsRefusesCommandsAndHoldsACloseUntilItHasEnded)
{
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    beforeClassification = [&] {
        started = true;
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    TraceLines trace;
    startNewTest();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }));
    EXPECT_TRUE(window->isBusy());
    EXPECT_TRUE(window->panelClassificationProgress->isVisible());
    EXPECT_TRUE(window->FrameHome->isHidden());
    EXPECT_EQ(window->lbClassificationStage->text(), "Clasificando...");
    EXPECT_EQ(window->progressClassification->value(), 0);
    EXPECT_FALSE(window->menuBar()->isEnabled());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    window->action("FileOpen")->trigger();
    EXPECT_FALSE(trace.has("Click en fMain.Abrir Estudio"));
    EXPECT_FALSE(window->close());
    // A 10-ms probe on the GUI thread meanwhile keeps firing while the classification is held: a classification on
    // the GUI thread, or a GUI thread waiting for it, would hold the probe until the release below. How often it fires
    // is the computer's business (a loaded one held it for a third of a second under the sanitizers).
    int fired = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++fired; });
    probe.start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired >= 4; }, 60000));
    EXPECT_TRUE(window->isBusy());
    released = true;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 60000));
    EXPECT_TRUE(trace.has("Estudio abierto correctamente"));
    EXPECT_FALSE(window->isVisible());  // the held close, carried out
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(NewTestTest, AFailedClassificationIsShownAndLeavesTheStudyClosedListedAndTheScreenFree)
{
    beforeClassification = [] { throw Exception("sin lugar en el disco"); };
    {
        ScriptedNotifier notifier(
            {{"Error (1) al crear estudio: sin lugar en el disco", MessageButtons::Ok, MessageAnswer::Ok, ""}});
        runNewTest();
    }
    EXPECT_TRUE(window->panelClassificationProgress->isHidden());
    EXPECT_TRUE(window->menuBar()->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    expectTheStudyClosedListedAndWhole();
}

TEST_F(NewTestTest, TheMainWindowIsHiddenDuringTheLiveTestAndAClosingRequestEndsTheTestSavedThenTheRun)
{
    window->show();
    bool hiddenMeanwhile = false;
    makeRunner = [&]() -> std::unique_ptr<LiveTestRunner> {
        auto runner = std::make_unique<HeadlessRunner>();
        // As TerminationSignals turns SIGTERM into the main window's close.
        runner->beforeRun = [&](Source&) {
            hiddenMeanwhile = window->isHidden();
            window->close();
        };
        return runner;
    };
    TraceLines trace;
    runNewTest();
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(inOrder(trace, {"fSession eliminado correctamente", "Estudio abierto correctamente"}));
    EXPECT_FALSE(window->isVisible()) << "the held close, carried out once the road ended";
    const std::vector<Ergo::StudyData> listed = listedStudies();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].status, TErgoStudy::PROCESSED_STUDY);
}

TEST_F(NewTestTest, ASaveAfterTheTestThatFailsIsShownWithItsReasonAndTheRoadGoesOn)
{
    // The data folder runs full once the live test has saved, until the classification starts.
    makeRunner = [&]() -> std::unique_ptr<LiveTestRunner> {
        auto runner = std::make_unique<HeadlessRunner>();
        runner->afterRun = fillTheDisk;
        return runner;
    };
    beforeClassification = freeTheDisk;
    // The reason names the file that could not be written: the message is read, not scripted.
    CapturedBoxes capture;
    setNotifier(&capture);
    runNewTest();
    setNotifier(nullptr);
    ASSERT_EQ(capture.texts.size(), 1u);
    EXPECT_EQ(capture.texts[0].rfind("No se pudieron guardar los cambios del estudio: No se pudo guardar", 0), 0u)
        << capture.texts[0];
    EXPECT_TRUE(traceWritesAgain());
    // The road went on to the review, the study whole.
    ASSERT_NE(window->activeReviewWindow(), nullptr);
    EXPECT_GT(window->activeReviewWindow()->getStudy()->getBeatList()->getCount(), 10);
}

TEST_F(NewTestTest, ADiskThatRunsFullDuringTheClassificationIsToldAndTheStudyOpensAgainWhole)
{
    // Nothing more can be written while the beats are classified; the limit is lifted as the classification ends.
    beforeClassification = fillTheDisk;
    afterClassification = freeTheDisk;
    CapturedBoxes capture;
    setNotifier(&capture);
    runNewTest();
    setNotifier(nullptr);
    ASSERT_EQ(capture.texts.size(), 1u) << "the user is told once";
    EXPECT_EQ(capture.texts[0].rfind("Error (1) al crear estudio: No se pudo guardar el archivo", 0), 0u)
        << capture.texts[0];
    EXPECT_TRUE(window->panelClassificationProgress->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    expectTheStudyClosedListedAndWhole();
    EXPECT_TRUE(traceWritesAgain());
}

TEST_F(NewTestTest, ControllerPromptCancelledCreatesNoPatientNorStudyAndReleasesTheChain)
{
    const MachineOnCom3 machine("testController");
    TraceLines trace;
    {
        ScriptedNotifier notifier(
            {{"Conecte el equipo de zozodazavu al puerto COM3 \ny presione <Aceptar> cuando esté listo.",
              MessageButtons::OkCancel, MessageAnswer::Cancel, "Atención"}});
        runNewTest();
    }
    expectNothingCreatedAndTheChainReleased(trace);
}

// A machine that cannot be made or whose port does not open: its reason is shown, the chain released and nothing
// created.
TEST_F(NewTestTest, AControllerThatCannotBeMadeOrOpenedIsShownWithItsReasonAndNothingIsCreated)
{
    struct Case {
        const char* type;
        std::string port;
        std::string reason;
    };
    const std::string absentPort = home.file("ttyUSB7");
    const Case cases[] = {
        {"cinta de otra marca", "COM3", "TErgoController::createController : El controlador especificado es inválido"},
        {"parkerTreadmill", absentPort, "Error del puerto " + absentPort + " : No existe el archivo o la carpeta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const MachineOnCom3 machine(c.type, c.port);
        TraceLines trace;
        {
            ScriptedNotifier notifier(
                {{"Conecte el equipo de zozodazavu al puerto " + c.port + " \ny presione <Aceptar> cuando esté listo.",
                  MessageButtons::OkCancel, MessageAnswer::Ok, "Atención"},
                 {"Error (3) al crear estudio: " + c.reason}});
            runNewTest();
        }
        expectNothingCreatedAndTheChainReleased(trace);
    }
}

TEST_F(NewTestTest, AUsbTestAskedToClusterFormsClassesAndADemonstrationTestAfterItKeepsTheChoice)
{
    SettingsStore settings;
    settings.writeConfig("adquisition/source", "USBV2");
    settings.writeConfig("show/classification", "1");
    runNewTest();
    EXPECT_TRUE(window->classifiesAfterTest());
    EXPECT_TRUE(windows.preStudyDialog->classifyAtEnd());
    ASSERT_NE(window->activeReviewWindow(), nullptr);
    EXPECT_GT(window->activeReviewWindow()->getStudy()->getBeatClassification()->getClassCount(), 0);

    settings.writeConfig("adquisition/source", " demo1000 ");
    settings.writeConfig("show/classification", "0");
    runNewTest();
    EXPECT_TRUE(window->classifiesAfterTest()) << "read on the USB path only";
    ASSERT_EQ(listedStudies().size(), 2u);
    EXPECT_GT(window->activeReviewWindow()->getStudy()->getBeatClassification()->getClassCount(), 0);
}

TEST(ClassificatorProgressTest, TheBarTakesThePercentageTruncatedAndTheLabelTheStageInTheUsersWords)
{
    DataHome home;
    QProgressBar bar;
    QLabel label;
    TClassificatorProgress progress(&bar, &label);
    const struct {
        const char* stage;
        double percent;
        int position;
        const char* text;
    } cases[] = {{"merge", 99.9, 99, "Agrupando morfologías..."},
                 {"classes", 0.5, 0, "Creando clases..."},
                 {"labeling", 100, 100, "Etiquetando latidos..."},
                 {"outliers", 42.7, 42, "outliers"}};
    for (const auto& c : cases) {
        std::thread worker([&] { progress.classificationProgress(nullptr, c.stage, c.percent); });
        worker.join();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(bar.value(), c.position) << c.stage;
        EXPECT_EQ(label.text().toStdString(), c.text);
    }
}

namespace {

// Every box shown, from any thread (the machine's worker shows the test controller's), answered Ok.
class RecordedBoxes : public Notifier {
public:
    RecordedBoxes() { setNotifier(this); }
    ~RecordedBoxes() override { setNotifier(nullptr); }
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string& caption) override
    {
        const std::lock_guard lock(mutex_);
        boxes_.push_back(caption + ": " + text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> boxes() const
    {
        const std::lock_guard lock(mutex_);
        return boxes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> boxes_;
};

}  // namespace

// The test controller, a treadmill, is connected once the prompt is answered Ok: it is checked, started with the
// protocol and stopped at its end. A protocol for a machine of another kind is warned of before the test starts,
// which then runs as any other; an ECG protocol needs no machine of a kind.
TEST_F(NewTestTest, WithATestControllerTheMachineFollowsTheTestAndAProtocolOfAnotherKindIsWarnedOf)
{
    const MachineOnCom3 machine("testController");
    const std::string prompt =
        "Atención: Conecte el equipo de zozodazavu al puerto COM3 \ny presione <Aceptar> cuando esté listo.";
    const std::string warning =
        "Atención: ATENCIÓN: El tipo de protocolo seleccionado no coincide\ncon el tipo de equipo de zozodazavu "
        "conectado a la PC.\n\nEl estudio se iniciará normalmente, pero deberá accionar\nel equipo en forma manual "
        "en caso de error.";
    const struct {
        int protocolType;
        const char* recorded;
        bool warned;
    } cases[] = {{TErgoProtocol::TREADMILL, "TREADMILL", false},
                 {TErgoProtocol::ERGOMETER, "ERGOMETER", true},
                 {TErgoProtocol::ECG, "ECG", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        frame->protocol = shortTreadmillTest(c.protocolType);
        RecordedBoxes boxes;
        runNewTest();
        const std::vector<std::string> shown = boxes.boxes();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), prompt);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), warning), c.warned ? 1 : 0);
        std::vector<std::string> machine;
        const std::string caption = "Equipo de prueba: ";
        for (const std::string& box : shown)
            if (box.starts_with(caption) && box.find(" fijad") == std::string::npos)
                machine.push_back(box.substr(caption.size()));
        EXPECT_EQ(machine,
                  (std::vector<std::string>{"Equipo de prueba conectado: no hay ninguna cinta ni bicicleta detrás.",
                                            "Equipo de prueba en marcha.", "Equipo de prueba detenido."}));
        ReviewWindow* review = window->activeReviewWindow();
        ASSERT_NE(review, nullptr);
        EXPECT_EQ(review->getStudy()->getProtocol()->getType(), c.protocolType);
        EXPECT_EQ(listedStudies().back().protocolType, c.recorded);
    }
}

// A protocol without stages (a damaged protocol table) is refused by the live window's manager: the refusal is
// shown, the chain is released with no thread left running, and the study stays closed and listed.
TEST_F(NewTestTest, AProtocolWithoutStagesIsRefusedByTheLiveWindowAndLeavesTheStudyClosedAndListed)
{
    QtMainThread qtMainThread;
    setMainThread(&qtMainThread);
    frame->protocol = TErgoProtocol();
    frame->protocol.setName("Dañado");
    makeRunner = [] { return makeLiveWindowRunner(SessionWindows{nullptr}); };
    const int threadsBefore = threadCount();
    {
        ScriptedNotifier notifier(
            {{"Error (1) al crear estudio: TErgoManager::TErgoManager : el protocolo no tiene "
              "etapas",
              MessageButtons::Ok, MessageAnswer::Ok, ""}});
        runNewTest();
    }
    setMainThread(nullptr);
    EXPECT_TRUE(threadsBackTo(threadsBefore));
    const std::vector<Ergo::StudyData> listed = listedStudies();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(ergoDatabase->isStudyOpen(listed[0].id));
    EXPECT_EQ(window->activeReviewWindow(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The live window closed with its close box before "Iniciar": the user chooses whether the study, which holds no
// signal, stays; one not kept goes with its patient record, and no review window opens on nothing.
TEST_F(NewTestTest, ALiveWindowClosedBeforeTheStartAsksWhetherToKeepTheEmptyStudy)
{
    QtMainThread qtMainThread;
    setMainThread(&qtMainThread);
    makeRunner = [] { return makeLiveWindowRunner(SessionWindows{nullptr}); };
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        SCOPED_TRACE(answer == MessageAnswer::Yes ? "kept" : "deleted");
        TraceLines trace;
        ModalRunner<TFormSession> closedBeforeStart([](TFormSession& live) { live.close(); });
        ScriptedNotifier notifier(
            {{"La prueba se cerró antes de comenzar: el estudio no tiene señal grabada.\n"
              "¿Desea conservar el estudio?",
              MessageButtons::YesNo, answer, "Atención"}});
        runNewTest();
        EXPECT_TRUE(closedBeforeStart.answered());
        const std::vector<Ergo::StudyData> listed = listedStudies();
        if (answer == MessageAnswer::No) {
            EXPECT_TRUE(listed.empty());
            EXPECT_TRUE(trace.has("Estudio eliminado Id:1"));
            Ergo::PatientData patient;
            EXPECT_FALSE(ergoDatabase->findPatient(1, patient)) << "the patient record made for the study goes too";
            EXPECT_EQ(window->activeReviewWindow(), nullptr);
        } else {
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].status, TErgoStudy::PROCESSED_STUDY);
            ASSERT_NE(window->activeReviewWindow(), nullptr);
            EXPECT_EQ(window->activeReviewWindow()->getStudy()->getSignal()->getSampleCount(), 0);
        }
        EXPECT_FALSE(window->isBusy());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    setMainThread(nullptr);
}

}  // namespace new_test_test
