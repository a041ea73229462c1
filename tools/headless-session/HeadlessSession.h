#pragma once
// An operator without a window: does to a stress-test manager what the live
// session window does, so that a whole test runs in a test or a batch run.
//   1. A monitoring manager (no beat detection) shows the ECG for a while;
//      then it is reset and deleted and a detecting manager takes its place.
//   2. The first valid beat whose heart rate truncates above 0 starts the
//      protocol, at the local clock's date and time.
//   3. A blood-pressure reading is taken when it is due: in ramp mode at
//      once in an exercise stage, in every case once 20 s or less of the
//      stage's planned time remain; a stage that wants one gets its scripted
//      reading (0/0 when none is scripted), any other stage an empty one.
//   4. The scripted commands are given once the protocol's time reaches
//      theirs, in the order they are listed: next stage, recovery, pause,
//      resume, or end (which closes the protocol as in 5). Before the
//      protocol starts, an end acts once as many seconds of ECG arrived.
//      Before a next stage or a recovery, the stage gets the reading the
//      window asks for at that command: its scripted one when it wants one
//      not yet taken; in stage mode an empty one when it wants none and more
//      than 20 s of its planned time remain (with fewer, step 3 gave it
//      one already).
//   5. Once the last stage has run its planned time, or once RunSupervisor
//      ends the run (acquisition failure, no beat, the recording time
//      standing still, the end command, a termination request), the
//      protocol is closed as the window closes it: a reading still due in a
//      stage that wants one is taken, a stage that wants none gets an empty
//      one, then the protocol ends (which stops the machine).
//   6. The manager is reset, the study is marked processed and saved; then
//      the operator waits, the queue still drained, for the machine's last
//      command (its stop), and the manager is deleted. After a termination
//      request the manager is deleted at once: the machine's worker then
//      waits for the stop no longer than its stop wait.
// It drains the headless main thread from its own loop, and resets or
// deletes a manager only between notifications, never from inside one.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/ErgoDriver.h"
#include "devices/controllers/MachineWorker.h"
#include "headless-session/RunSupervisor.h"
#include "session/ErgoManager.h"
#include "session/ErgoManagerObserver.h"

class Source;
class TErgoDatabase;
class TErgoStudy;

struct BloodPressureReading {
    double systolic = 0;
    double diastolic = 0;
};

enum class OperatorCommand { Next, Recovery, Pause, Resume, End };

struct TimedOperatorCommand {
    double seconds = 0;  // of the protocol's time
    OperatorCommand command = OperatorCommand::Next;
};

struct HeadlessSessionScript {
    // Seconds of ECG the monitoring manager shows before the test starts; none: the test starts on the source's
    // first frame.
    double monitoringSeconds = 1;
    // Readings entered by the operator, by stage of the protocol.
    std::map<int, BloodPressureReading> readings;
    // What the operator does at given times, in the order given.
    std::vector<TimedOperatorCommand> commands;
    ErgoDriverTiming driverTiming{};
    // The display filters (line notch, low-pass, baseline) on, as the live window switches them.
    bool displayFilters = false;
    // Wall-clock time a run may take at most.
    std::chrono::milliseconds limit = std::chrono::minutes(10);
    // Set from a signal handler to end the test as the operator would; may be null.
    const std::atomic<bool>* interruption = nullptr;
};

class HeadlessSession final : public IErgoManagerObserver {
public:
    // The source, the study and the database it belongs to are not owned; the machine (null for manual
    // operation) goes to the detecting manager.
    HeadlessSession(Source& source, TErgoStudy& study, const TErgoProtocol& protocol, TErgoDatabase& database,
                    std::unique_ptr<MachineWorker> machine, HeadlessSessionScript script);
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // Runs the whole session; true when the protocol ended within the limit and the study was saved.
    bool run();

    // What ended the run: Completed when the protocol ran its planned time (or the run hit its limit).
    RunEnd end() const { return supervisor_.end().value_or(RunEnd::Completed); }
    const RunSupervisor& supervisor() const { return supervisor_; }
    // The sample of the test's acquisition run (the detecting manager's) at which the recording began; none when
    // the protocol never started.
    std::optional<int> recordingStartSample() const { return recordingStartSample_; }

    // Whether the study was saved once the test ended, however it ended.
    bool saved() const { return saved_; }
    // The texts the managers reported, in order.
    const std::vector<std::string>& errors() const { return errors_; }

    // The longest the main thread stayed away from its queue while the managers ran and from then to the saved
    // study, the end of the protocol included: the driver thread waits on it meanwhile, so a stage change or an
    // end held up by a machine would show here.
    std::chrono::milliseconds longestMainThreadStall() const { return longestStall_; }
    // How long the machine's last commands kept the session after the study was saved; empty without a machine.
    std::optional<std::chrono::milliseconds> machineFinish() const { return machineFinish_; }
    // The seconds of ECG the display filters gave out, read as a live window reads them; 0 when they were off.
    double filteredForDisplaySec() const { return filteredForDisplaySec_; }

private:
    void newData() override;
    void newBeat(const TBeat& beat) override;
    void protocolStart() override { recordingStartSample_ = manager_->getRecordingStartSample(); }
    void stageChange() override {}
    void protocolEnd() override { protocolEnded_ = true; }
    void errorMessage(const char* text) override;

    void startManager(bool qrsProcessing, std::unique_ptr<MachineWorker> machine);
    void stopManager();
    // The main thread comes back to its queue now.
    void lookedAt(std::chrono::steady_clock::time_point now);
    void waitForMachine();
    // Serves the driver's main-thread calls until done or the limit; false at the limit.
    bool serveUntil(const std::function<bool()>& done);
    void takeDueReading();
    void giveDueCommands();
    void takeReadingBeforeStageCommand();
    // What the operator enters for the current stage.
    void takeReading(bool wanted);
    void closeProtocol();

    Source& source_;
    TErgoStudy& study_;
    const TErgoProtocol protocol_;
    TErgoDatabase& database_;
    std::unique_ptr<MachineWorker> machine_;
    const HeadlessSessionScript script_;
    std::chrono::steady_clock::time_point deadline_;
    std::unique_ptr<TErgoManager> manager_;
    bool detecting_ = false;
    RunSupervisor supervisor_;
    std::vector<std::string> errors_;
    bool protocolStarted_ = false;
    std::optional<int> recordingStartSample_;
    bool lastStageDone_ = false;
    std::size_t nextCommand_ = 0;
    bool protocolEnded_ = false;
    bool saved_ = false;
    std::chrono::steady_clock::time_point lastLook_;
    std::chrono::milliseconds longestStall_{0};
    double filteredForDisplaySec_ = 0;
    std::optional<std::chrono::milliseconds> machineFinish_;
};
