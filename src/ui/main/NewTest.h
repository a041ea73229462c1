#pragma once
// The road of a new exercise test from the main window: the settings are
// checked, the study data dialog takes the patient, the study and the
// protocol, the acquisition chain is built (transport, unit, source and,
// when one is set, the treadmill or ergometer on its worker), the database
// adds the patient and creates the study, the live window runs the test
// while the main window is hidden, the chain is torn down, the study is
// saved, its beats are classified off the GUI thread, and it is reopened,
// analysed and shown for review. A live window closed before anything was
// recorded asks whether to keep the study; one not kept is deleted with its
// patient record, as the study organizer deletes it, and no review opens;
// a program being closed keeps it without a question.
//
// The command waits twice without holding the GUI thread: for the machine's
// worker to open the controller, and for the classification. It goes on from
// there as a queued continuation, and tells its end by finished(). Each
// group of steps runs in its own guard, whose failure releases what of the
// chain exists (live window first), restores the cursor, closes a created
// study (written first as far as it can be) and shows "Error (1)" or
// "Error (3)" with the failure's text. Main thread only.

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "devices/ConnectionBase.h"
#include "devices/ErgoDevice.h"
#include "devices/controllers/MachineWorker.h"
#include "platform/UsbSerialDriver.h"
#include "study/ErgoProtocol.h"
#include "ui/session/SessionWindows.h"

class BusyCursor;
class ErgoSource;
class IBeatClassificatorObserver;
class Source;
class TBeatClassification;
class TBeatList;
class TErgoStudy;
class TMainForm;
class TSignal;
struct RunLongWindows;

// The acquisition unit's byte transport, with the USB driver it runs on when it has one, and the unit's waits on it.
struct UnitTransport {
    std::unique_ptr<UsbSerialDriver> driver;  // outlives the connection
    std::unique_ptr<ConnectionBase> connection;
    ErgoDeviceTiming deviceTiming;
};

// Runs one live test over a built chain.
class LiveTestRunner {
public:
    virtual ~LiveTestRunner() = default;
    // Returns when the test has ended and its window is gone; throws what refused to be built.
    virtual void run(Source& source, TErgoStudy& study, const TErgoProtocol& protocol,
                     std::unique_ptr<MachineWorker> machine, const QString& caption) = 0;
    // A termination request while run runs: the test ends saved, without a question.
    virtual void terminate() = 0;
};

// What the road is built from; the main window makes the real objects for a seam left empty.
struct NewTestSeams {
    // The transport that "adquisition/source" names, not opened yet; throws Exception with the translated
    // "El origen de grabación definido no es válido" for a text that names none.
    std::function<UnitTransport(const std::string& source)> makeTransport;
    std::function<std::unique_ptr<LiveTestRunner>()> makeRunner;
    // The post-test classification (classifyRecordedBeats); runs on a worker thread.
    std::function<void(TSignal& recording, TBeatList& beats, TBeatClassification& classification, bool cluster,
                       IBeatClassificatorObserver* observer)>
        classify;
};

// The live window, modal and maximised over the test, with the run-long windows it shows.
std::unique_ptr<LiveTestRunner> makeLiveWindowRunner(const SessionWindows& windows);

// "usbV2" (any case): the unit on USB with its settings; "demo1000" (any case): the demonstration recording
// "ecg1000.bin" of programFolder, looped from its second byte.
UnitTransport makeUnitTransport(const std::string& source, const std::string& programFolder);

class NewTest : public QObject {
    Q_OBJECT

public:
    NewTest(TMainForm& mainForm, const RunLongWindows& windows, const NewTestSeams& seams);
    ~NewTest() override;

    // Steps up to the first wait; the rest follows as continuations. finished() comes once either way.
    void start();
    // A termination request: a live test ends saved, without a question; otherwise the request waits.
    void terminate();
    // finished() has come, or is queued.
    bool hasEnded() const { return ended_; }

signals:
    void finished();

private:
    enum class Row { Database = 1, Chain = 3 };
    bool guarded(Row row, const std::function<void()>& body);
    void fail(Row row, std::exception_ptr failure);
    void finish();

    bool askSettings();
    void buildChain();
    void controllerOpened(const MachineWorker::Result& result);
    void createStudy();
    void runLiveTest();
    // True when the study holds a recording, or the user keeps it without one.
    bool keepStudy() const;
    void discardStudy();
    void tearDown();
    void classify();
    void classified(std::exception_ptr failure);
    void closeStudyAfterFailure();

    TMainForm& mainForm_;
    const RunLongWindows& windows_;
    const NewTestSeams& seams_;
    std::string controllerType_;
    std::string controllerPort_;
    int machineType_ = -1;  // the opened controller's getType

    UnitTransport transport_;
    std::unique_ptr<ErgoDevice> device_;
    std::unique_ptr<ErgoSource> source_;
    std::unique_ptr<MachineWorker> machine_;
    std::unique_ptr<BusyCursor> busy_;
    std::unique_ptr<LiveTestRunner> runner_;
    TErgoProtocol protocol_;
    TErgoStudy* study_ = nullptr;
    bool ended_ = false;
    bool terminated_ = false;
};
