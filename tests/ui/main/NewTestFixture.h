#pragma once
// The main window with the run-long dialogs a new test shows, on the real
// database in a temporary data folder: the chain runs on a generated
// recording replayed unpaced through the demonstration transport, the test
// itself through a runner the test chooses (the headless operator by
// default), and the study data dialog is filled as a user fills it.

#include <gtest/gtest.h>

#include <strings.h>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>

#include "classification/clustering/PostTestClassification.h"
#include "devices/ErgoDevice.h"
#include "devices/ErgoSimulatorConnection.h"
#include "devices/FTDIConnection.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "headless-session/HeadlessSession.h"
#include "platform/Exception.h"
#include "storage/SettingsStore.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "support/ModalRunner.h"
#include "support/ReplayUnitTiming.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/dialogs/FormStudyData.h"
#include "ui/dialogs/StudyFolder.h"
#include "ui/main/FakeReviewWindow.h"
#include "ui/main/MainForm.h"
#include "ui/session/FormPreStudyDialog.h"
#include "ui/settings/FormSourceConfig.h"
#include "ui/settings/ProtocolFrame.h"
#include "unit-sim/FakeUsbDriver.h"
#include "unit-sim/SimulatedUnit.h"

namespace newtest {

// Rest, exercise and recovery of 6 s each.
inline TErgoProtocol shortTreadmillTest(int type = TErgoProtocol::TREADMILL)
{
    TErgoProtocol protocol;
    protocol.setName("Corta");
    protocol.setType(type);
    const int phases[] = {TErgoProtocolStage::REST, TErgoProtocolStage::EXERCISE, TErgoProtocolStage::RECOVERY};
    for (int phase : phases) {
        TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
        stage.setPhase(phase);
        stage.setDuration(6);
        stage.setParameter("speed", phase == TErgoProtocolStage::EXERCISE ? 4 : 1, "km/h");
        stage.setParameter("incline", 2, "%");
    }
    return protocol;
}

// The protocol page as the dialog sees it: it names the test's protocol.
class ShortProtocolFrame : public ProtocolFrame {
public:
    void loadSettings() override
    {
        emit protocolListChange(QString::fromStdString(protocol.getName()));
        emit typeListChange(protocol.getType());
    }
    bool confirmChanges() override { return true; }
    TErgoProtocol getProtocol() const override { return protocol; }
    void resetForPatient() override {}
    void setForNewTest(bool) override {}
    void setPatient(IRampPatient*) override {}

    TErgoProtocol protocol = shortTreadmillTest();
};

// The headless operator over the chain's source, to the protocol's end.
class HeadlessRunner : public LiveTestRunner {
public:
    void run(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, std::unique_ptr<MachineWorker> machine,
             const QString& caption) override
    {
        captions.push_back(caption.toStdString());
        if (beforeRun) beforeRun(source);
        HeadlessSessionScript script;
        script.monitoringSeconds = 0.5;
        script.limit = std::chrono::seconds(60);
        script.interruption = &terminated;
        HeadlessSession(source, study, protocol, *ergoDatabase, std::move(machine), script).run();
        if (afterRun) afterRun();
    }
    void terminate() override { terminated = true; }

    std::function<void()> afterRun;
    std::atomic<bool> terminated{false};

    std::function<void(Source&)> beforeRun;
    std::vector<std::string> captions;
};

// 40 s at 90 bpm.
inline const std::string& recordingBytes()
{
    static const std::string bytes = [] {
        ecgsynth::SynthOptions options;
        options.seed = 7;
        options.course = ecgsynth::RateCourse::constant(90, 40);
        return ecgsynth::EcgSynthesizer::synthesize(options).unitStream(ErgoDevice::DEVICE_ID);
    }();
    return bytes;
}

// The main window's services over the run-long windows, on a 1280 x 800 screen with no desktop to open documents,
// the demonstration source set and its recording written.
inline MainFormServices demonstrationServices(const DataHome& home, const RunLongWindows& windows,
                                              const std::string& recording, const std::string& bytes)
{
    std::ofstream(recording, std::ios::binary) << bytes;
    SettingsStore().writeConfig("adquisition/source", "demo1000");
    MainFormServices services;
    services.windows = &windows;
    services.screenSize = [] { return QSize(1280, 800); };
    services.programFolder = home.file("program");
    services.openDocument = [](const std::string&) { return true; };
    return services;
}

class NewTestFixture : public ::testing::Test {
protected:
    NewTestFixture()
    {
        MainFormServices services = demonstrationServices(home, windows, recording, recordingBytes());
        services.makeReviewWindow = [](TErgoStudy* study) -> ReviewWindow* { return new FakeReviewWindow(study); };
        services.newTest.makeTransport = [this](const std::string& source) {
            if (strcasecmp(source.c_str(), "usbV2") == 0) return simulatedUsbUnit();
            UnitTransport transport = makeUnitTransport(source, home.file("program"));
            auto replay = std::make_unique<ErgoSimulatorConnection>(recording, 1, ErgoDevice::kFrameBytes);
            replay->setPace(0);
            transport.connection = std::move(replay);
            transport.deviceTiming = kReplayUnitTiming;
            return transport;
        };
        services.newTest.makeRunner = [this]() -> std::unique_ptr<LiveTestRunner> {
            if (makeRunner) return makeRunner();
            return std::make_unique<HeadlessRunner>();
        };
        services.newTest.classify = [this](TSignal& recording, TBeatList& beats, TBeatClassification& classification,
                                           bool cluster, IBeatClassificatorObserver* observer) {
            if (beforeClassification) beforeClassification();
            struct After {
                const std::function<void()>& hook;
                ~After()
                {
                    if (hook) hook();
                }
            } after{afterClassification};
            classifyRecordedBeats(recording, beats, classification, cluster, observer);
        };
        window = std::make_unique<TMainForm>(std::move(services));
        windows.studyData = new TFormStudyData(window.get(), frame);
        windows.preStudyDialog = new TFormPreStudyDialog(window.get());
        windows.sourceConfig = new TFormSourceConfig(window.get());
    }
    ~NewTestFixture() override { closeFakeReviews(*window->workspace); }

    // Ctrl+N's command with the patient typed and "Comenzar" pressed (or the dialog cancelled), to its first wait.
    void startNewTest(bool accept = true)
    {
        ModalRunner<TFormStudyData> runner([accept](TFormStudyData& dialog) {
            if (!accept) return;
            dialog.edSurname->setText("Paz");
            dialog.edName->setText("Ana");
            dialog.edPatientAge->setText("50");
            dialog.btOK->click();
        });
        window->action("FileNew")->trigger();
    }
    // To the road's end.
    void runNewTest(bool accept = true)
    {
        startNewTest(accept);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy(); }, 60000));
    }

    // The real USB transport with the unit's settings, over a simulated unit that plays the recording unpaced.
    UnitTransport simulatedUsbUnit()
    {
        const std::string& bytes = recordingBytes();
        unit = std::make_unique<unitsim::SimulatedUnit>(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end()));
        unit->setPace(0);
        unit->setDeviceId(unitId);
        UnitTransport transport;
        transport.driver = std::make_unique<unitsim::FakeUsbDriver>(*unit);
        auto connection = std::make_unique<FTDIConnection>(*transport.driver);
        configureAsTheMainWindowDoes(*connection);
        transport.connection = std::move(connection);
        return transport;
    }

    // The studies as the database lists them.
    static std::vector<Ergo::StudyData> listedStudies()
    {
        std::vector<Ergo::StudyData> studies;
        Ergo::StudyData record;
        for (bool more = ergoDatabase->getFirstStudy(record); more; more = ergoDatabase->getNextStudy(record))
            studies.push_back(record);
        return studies;
    }

    DataHome home;
    std::string recording = home.file("recording.bin");
    RunLongWindows windows;
    ShortProtocolFrame* frame = new ShortProtocolFrame;
    std::function<std::unique_ptr<LiveTestRunner>()> makeRunner;
    // On the classification's thread, before it classifies.
    std::function<void()> beforeClassification;
    // On the classification's thread, once it has classified or failed.
    std::function<void()> afterClassification;
    std::unique_ptr<unitsim::SimulatedUnit> unit;
    // What the simulated USB unit answers to its id query.
    std::uint8_t unitId = ErgoDevice::DEVICE_ID;
    std::unique_ptr<TMainForm> window;
};

}  // namespace newtest
