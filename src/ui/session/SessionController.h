#pragma once
// What the live window does to an exercise test, without a widget: the
// stress-test manager and everything built over it, the rules of the stages
// and their blood-pressure readings, the close of the test, and the strip
// prints the operator and the protocol ask for. The window shows and asks;
// this decides and acts on the manager.
//
// It owns the manager, the listener that tells the window the manager's
// notifications, the strip's filter and page, and the displays' adapters
// over the manager and the study. Built, it monitors: a manager without beat
// detection runs. startTest replaces it by the test's manager, which detects
// the beats and records the protocol; a test manager that refuses to be
// built leaves the monitoring one running and reaches the caller. Destroyed,
// it lets go of the listener first, so nothing the driver's stop runs reaches
// the window, then ends and deletes the manager; the window has let its
// displays go of every adapter and signal before. Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "devices/controllers/MachineWorker.h"
#include "session/ErgoManagerObserver.h"
#include "study/ErgoProtocol.h"
#include "ui/session/StripReportPrinter.h"

class Source;
class StripReport;
class TClippingAdapter;
class TClippingAdapterMonitor;
class TECGFilter;
class TErgoDatabase;
class TErgoManager;
class TErgoStudy;
class TPacemakerAdapterMonitor;
class TPacemakerAdapterStudy;

class SessionController {
public:
    // The window's side: what it shows of the test and what only it can ask the operator.
    class View {
    public:
        virtual ~View() = default;
        // The displays let go of the manager's signals and adapters, before the manager is replaced.
        virtual void releaseManager() = 0;
        // The displays take the present manager's signals and adapters.
        virtual void showManager() = 0;
        // The blood-pressure entry: open, opened for the current stage, held open until it is answered before
        // the test ends.
        virtual bool readingEntryOpen() const = 0;
        virtual void openReadingEntry() = 0;
        virtual void holdReadingEntryForEnd() = 0;
        // As its "Cancelar": the entry reports zeros, then goes.
        virtual void cancelReadingEntry() = 0;
        // The stage table takes the comment of the reading just stored.
        virtual void addReadingComment(const std::string& comment) = 0;
        // The protocol has ended: the stage table shows its last entries.
        virtual void testEnded() = 0;
        // A close sequence starts: the side windows go.
        virtual void closeStarts() = 0;
        // True when the operator answers Yes to ending the protocol.
        virtual bool confirmEnd() = 0;
        // Asks for the close again once the present command has returned.
        virtual void closeLater() = 0;
    };

    // Builds a manager over the session's source, study and protocol: the monitoring one without a machine,
    // the test's with the machine.
    using ManagerFactory = std::function<std::unique_ptr<TErgoManager>(std::unique_ptr<MachineWorker> machine)>;

    // What a close request comes to.
    enum class Close {
        Wait,   // the request is kept (joined, waiting for the reading, or refused by the operator)
        Leave,  // the test is over or was never recorded: the window leaves
    };

    // The monitoring manager, told to the listener, runs once it is built. Throws the manager's Exception
    // when the source, study or protocol cannot be recorded.
    SessionController(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, TErgoDatabase& database,
                      std::unique_ptr<MachineWorker> machine, IErgoManagerObserver& listener, View& view,
                      ManagerFactory makeManager = {});
    ~SessionController();
    SessionController(const SessionController&) = delete;
    SessionController& operator=(const SessionController&) = delete;

    TErgoManager& manager() const { return *manager_; }
    TECGFilter& stripFilter() const { return *stripFilter_; }
    TPacemakerAdapterStudy& studyPulses() const { return *studyPulses_; }
    // None for a signal under 12 bits.
    TClippingAdapter* studyClipping() const { return studyClipping_.get(); }
    TPacemakerAdapterMonitor& monitorPulses() const { return *monitorPulses_; }
    TClippingAdapterMonitor* monitorClipping() const { return monitorClipping_.get(); }
    const std::string& speedUnits() const { return speedUnits_; }
    const std::string& inclineUnits() const { return inclineUnits_; }
    const std::string& workloadUnits() const { return workloadUnits_; }

    // "Iniciar": the test's manager takes the monitoring one's place with its cleared leads and calipers, and
    // detects. The view lets go of the old manager first and shows the new one after.
    void startTest();

    // The whole seconds the timers show, taken at each block while recording: the protocol's, and the stage's
    // (the phase's in ramp mode).
    void takeTime();
    int protocolSeconds() const { return protocolSeconds_; }
    int stageSeconds() const { return stageSeconds_; }
    // The present stage's time read afresh, as after a stage change.
    void takeStageTime();
    // A stage command is allowed once the stage has run a second and a rate is measured.
    bool canChangeStage() const;
    // Opens the entry, or stores an empty reading, when the current stage's reading is due.
    void askDueReading();
    // Next stage or recovery, with the reading the stage is owed first. False when the command is not allowed yet.
    bool stageCommand(bool recovery);
    // The manager tells a stage change: from its start to its return, a close request waits for it.
    void stageChangeBegins();
    void stageChangeEnds() { stageChanging_ = false; }
    // The entry's answer (zeros when skipped) stored while recording, then the empty readings that waited behind
    // it. True when a close waits for it: resumeClose then lets the close be asked for again.
    bool readingEntered(int systolic, int diastolic, const std::string& comment);
    void resumeClose() { closeAfterPressure_ = false; }

    // A close request (the buttons, Esc, the title bar, the protocol's end). The question and the end of the
    // protocol run inside it.
    Close closeRequested();
    // A termination request: a test being recorded ends without a question, an open entry given up.
    void terminate();

    // The strip printed automatically at a stage's end, with the ended stage's values: where it starts, seconds
    // (a little before the study's last event).
    double autoPrintStart();
    // The speed, incline or workload of the current stage, printed with an event's strip.
    void takeCurrentStageValues();
    // The page of a strip that starts at start seconds (0 at the latest), prepared whole now. Throws what the
    // report throws.
    StripPrint prepareStrip(double start, const std::string& description, bool lineNotch, bool lowPass, bool baseline);

private:
    void attachMonitorAdapters();
    void takeStageValues(int protocolType, const TErgoProtocolStage& stage);
    // Stores an empty reading, or after the entry of an entry still open for an earlier stage.
    void recordEmptyReading();
    void storeEmptyReading();
    void endProtocol();
    bool askToEnd();
    int elapsedSeconds() const;

    Source& source_;
    TErgoStudy& study_;
    const TErgoProtocol protocol_;
    View& view_;
    ManagerFactory makeManager_;
    std::unique_ptr<MachineWorker> machine_;
    std::unique_ptr<TErgoManager> manager_;
    // Tells the listener what the present manager notifies.
    class Relay;
    std::unique_ptr<Relay> relay_;
    std::unique_ptr<TECGFilter> stripFilter_;
    std::unique_ptr<StripReport> report_;
    std::unique_ptr<TPacemakerAdapterStudy> studyPulses_;
    std::unique_ptr<TClippingAdapter> studyClipping_;
    std::unique_ptr<TPacemakerAdapterMonitor> monitorPulses_;
    std::unique_ptr<TClippingAdapterMonitor> monitorClipping_;
    std::string speedUnits_;
    std::string inclineUnits_;
    std::string workloadUnits_;
    float eventSpeed_ = 0;
    float eventIncline_ = 0;
    float eventWorkload_ = 0;
    int protocolSeconds_ = 0;
    int stageSeconds_ = 0;
    bool closing_ = false;             // a close sequence runs; a second request joins it
    bool closeAfterPressure_ = false;  // the close goes on once the entry has reported
    bool stageChanging_ = false;       // the manager is telling a stage change
    int emptyReadingsWaiting_ = 0;     // stages' empty entries that follow the open entry's
};
