/*
 * Runs an exercise test from a signal source to a saved study, with a script in the operator's
 * place. run() makes a TErgoManager, observes it and serves the main thread's queue, while the
 * callbacks newBeat, newData and errorMessage start the protocol, give commands, take readings and
 * feed the supervisor. run() waits on the state these leave behind, such as lastStageDone_ and the
 * supervisor's end. Then it closes the protocol, resets the manager, saves the study and lets the
 * machine go, in that order.
 */
#include "headless-session/HeadlessSession.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/LocalClock.h"
#include "platform/MainThread.h"
#include "platform/Translator.h"
#include "signal/beats/Beat.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"

namespace {

// A reading is due once this many seconds of the stage's planned time remain, or fewer.
constexpr int kReadingLeadSec = 20;

}  // namespace

HeadlessSession::HeadlessSession(Source& source, TErgoStudy& study, const TErgoProtocol& protocol,
                                 TErgoDatabase& database, std::unique_ptr<MachineWorker> machine,
                                 HeadlessSessionScript script)
    : source_(source),
      study_(study),
      protocol_(protocol),
      database_(database),
      machine_(std::move(machine)),
      script_(std::move(script)),
      supervisor_(script_.interruption)
{
}

// True only when the wait ended in time, the protocol ended and the study was saved. A run that is
// out of time leaves the protocol unclosed but still saves the study.
bool HeadlessSession::run()
{
    // One deadline covers the monitoring, the test and the wait for the machine together.
    deadline_ = std::chrono::steady_clock::now() + script_.limit;
    // Noted now, because machine_ is empty once it has been moved into the test's manager.
    const bool driven = machine_ != nullptr;
    bool inTime = true;
    // Without monitoring, the test's manager is the first to start the source: a monitoring stopped as soon as it
    // started would race the source's first frames, and the test would begin wherever the replay stood by then.
    if (script_.monitoringSeconds > 0) {
        startManager(false, nullptr);
        inTime = serveUntil(
            [this] { return supervisor_.end() || manager_->getSignal()->getDuration() >= script_.monitoringSeconds; });
        // After a timeout or an end the manager stays, and the check below then skips the test.
        if (inTime && !supervisor_.end()) stopManager();
    }
    // Unless the monitoring ended the run, the test follows it.
    if (manager_ == nullptr) {
        startManager(true, std::move(machine_));
        inTime = serveUntil([this] { return lastStageDone_ || supervisor_.end(); });
    }
    if (inTime) closeProtocol();
    // Closing the protocol happens between two looks, so its time can count as the longest stall;
    // the save further down is measured the same way.
    lookedAt(std::chrono::steady_clock::now());
    // The driver serves the queue while it waits for the acquisition to stop: not a stall.
    manager_->reset();
    lastLook_ = std::chrono::steady_clock::now();
    study_.setStatus(TErgoStudy::PROCESSED_STUDY);
    saved_ = database_.saveStudy(&study_);
    lookedAt(std::chrono::steady_clock::now());
    // Interrupted, the machine's stop is waited for only as long as its worker waits for it when let go, the
    // bound the operator was told of; otherwise until the machine has settled.
    const bool interrupted = supervisor_.end() == RunEnd::Interrupted;
    if (driven && !interrupted) waitForMachine();
    // In an interrupted run, what is timed is the destruction of the manager, which owns the
    // machine's worker.
    const auto released = std::chrono::steady_clock::now();
    manager_ = nullptr;
    if (driven && interrupted)
        machineFinish_ =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released);
    return inTime && protocolEnded_ && saved_;
}

// The observer is added and detecting_ is set before the start, so the first callbacks already
// find both in place. detecting_ tells newData whether this is the test or mere monitoring.
void HeadlessSession::startManager(bool qrsProcessing, std::unique_ptr<MachineWorker> machine)
{
    manager_ = std::make_unique<TErgoManager>(&source_, &study_, protocol_, database_, std::move(machine),
                                              script_.driverTiming);
    detecting_ = qrsProcessing;
    manager_->addObserver(this);
    if (script_.displayFilters) manager_->setDisplayFilter(true, true, true);
    manager_->start(qrsProcessing);
}

void HeadlessSession::stopManager()
{
    manager_->reset();
    manager_ = nullptr;
}

// Keeps the longest gap between two looks: looks at 0, 1 and 41 ms give 40 ms. Code that must not
// count as a stall sets lastLook_ afresh afterwards.
void HeadlessSession::lookedAt(std::chrono::steady_clock::time_point now)
{
    longestStall_ = std::max(longestStall_, std::chrono::duration_cast<std::chrono::milliseconds>(now - lastLook_));
    lastLook_ = now;
}

// Gives up silently at the deadline; the time waited is recorded either way.
void HeadlessSession::waitForMachine()
{
    const auto began = std::chrono::steady_clock::now();
    mainThread().runPendingUntil(
        [this] { return manager_->isMachineSettled() || std::chrono::steady_clock::now() > deadline_; });
    machineFinish_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
}

bool HeadlessSession::serveUntil(const std::function<bool()>& done)
{
    // From the manager's first block: making the manager is neither the blocks' nor the machine's doing.
    lastLook_ = std::chrono::steady_clock::now();
    mainThread().runPendingUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            lookedAt(now);
            return done() || now > deadline_;
        },
        std::chrono::milliseconds(1));
    // Asked once more to tell the two ways out apart. A condition met in the very look that passes
    // the deadline still counts as in time.
    return done();
}

// Commands come first, so that the checks after them see a stage change or an end given in this
// call. Once the supervisor has an end, no reading is taken and the last stage is not marked as
// done.
void HeadlessSession::newData()
{
    // Without filters the display reads its input as it is.
    if (manager_->getFilteredSignal() != manager_->getDisplayInputSignal())
        filteredForDisplaySec_ = manager_->getFilteredSignal()->getDuration();
    if (!detecting_ || protocolEnded_) return;
    giveDueCommands();
    supervisor_.watch(manager_->getSignal()->getDuration(), protocolStarted_, manager_->getTime());
    if (!manager_->isRecording() || supervisor_.end()) return;
    takeDueReading();
    const TErgoProtocolStage& stage = *manager_->getCurrentStage();
    if (manager_->isLastStage() && manager_->getStageTime() >= stage.getDuration()) lastStageDone_ = true;
}

// The pending flag is cleared before a reading is taken, so that one request gives one reading.
// With 180 s planned, the reading falls due at 160 s elapsed, when 20 s remain.
void HeadlessSession::takeDueReading()
{
    const TErgoProtocolStage& stage = *manager_->getCurrentStage();
    const bool rampMode = manager_->getProtocolMode() == TErgoProtocol::RAMP;
    const int elapsed = rampMode ? manager_->getPhaseTime() : static_cast<int>(manager_->getStageTime());
    const int planned = static_cast<int>(stage.getDuration());
    // In a ramp's exercise the reading is taken at once instead of near the end, and a stage that
    // wants none merely drops the request.
    if (rampMode && manager_->isExerciseStage() && manager_->isBloodPressurePending()) {
        manager_->setBloodPressurePending(false);
        if (stage.getTakeBP()) takeReading(true);
    }
    if (manager_->isBloodPressurePending() && planned - elapsed <= kReadingLeadSec) {
        manager_->setBloodPressurePending(false);
        takeReading(stage.getTakeBP());
    }
}

void HeadlessSession::giveDueCommands()
{
    // Before recording there is no protocol time, so an End is measured against the signal
    // received. The whole script is searched, so an End does not wait behind earlier commands; the
    // other commands are left for later.
    if (!manager_->isRecording()) {
        const double received = manager_->getSignal()->getDuration();
        const bool endDue = std::any_of(script_.commands.begin(), script_.commands.end(), [&](const auto& timed) {
            return timed.command == OperatorCommand::End && timed.seconds <= received;
        });
        if (endDue) supervisor_.endCommanded(false);
        return;
    }
    // Gives all commands that are due, in script order: at 31 s, commands for 30, 30 and 45 s give
    // the first two. A later time holds back whatever follows it, so the script must be in
    // ascending order.
    while (nextCommand_ < script_.commands.size() && !supervisor_.end() &&
           manager_->getTime() >= script_.commands[nextCommand_].seconds) {
        // The index moves on before the command is carried out, so each command is given once.
        switch (script_.commands[nextCommand_++].command) {
            case OperatorCommand::Next:
                takeReadingBeforeStageCommand();
                manager_->nextStage();
                break;
            case OperatorCommand::Recovery:
                takeReadingBeforeStageCommand();
                manager_->gotoRecovery();
                break;
            case OperatorCommand::Pause:
                manager_->setPause(true);
                break;
            case OperatorCommand::Resume:
                manager_->setPause(false);
                break;
            case OperatorCommand::End:
                supervisor_.endCommanded(true);
                break;
        }
    }
}

// Settles the reading of a stage that is left early; it must run before the stage changes, because
// takeReading looks up the current stage. A 180 s stage without a wanted reading, left at 100 s,
// has 80 s to go and gets the empty reading here. Left at 170 s it gets none, as takeDueReading
// covers the last 20 s.
void HeadlessSession::takeReadingBeforeStageCommand()
{
    const TErgoProtocolStage& stage = *manager_->getCurrentStage();
    const bool wanted = stage.getTakeBP();
    const bool rampMode = manager_->getProtocolMode() == TErgoProtocol::RAMP;
    const int elapsed = rampMode ? manager_->getPhaseTime() : static_cast<int>(manager_->getStageTime());
    if (manager_->isBloodPressurePending() && wanted)
        takeReading(true);
    else if (!rampMode && !wanted && static_cast<int>(stage.getDuration()) - elapsed > kReadingLeadSec)
        takeReading(false);
}

void HeadlessSession::takeReading(bool wanted)
{
    if (!wanted) {
        manager_->setBloodPressureNow(0, 0);
        return;
    }
    // A stage the script has no entry for gets a default-constructed reading.
    const auto scripted = script_.readings.find(manager_->getCurrentStageIndex());
    const BloodPressureReading reading = scripted == script_.readings.end() ? BloodPressureReading{} : scripted->second;
    // At the whole seconds the protocol timer shows.
    manager_->setBloodPressure(reading.systolic, reading.diastolic, std::trunc(manager_->getTime()));
}

// The first beat with a heart rate of at least 1 starts the protocol; the cast cuts 0.6 down to 0,
// which does not.
void HeadlessSession::newBeat(const TBeat& beat)
{
    if (protocolStarted_ || manager_->isRecording()) return;
    if (static_cast<int>(beat.getBeatValue(TBeat::heartRateValue)) <= 0) return;
    // Set before the call, so a beat reported while the protocol is starting cannot start it
    // again.
    protocolStarted_ = true;
    manager_->startProtocol(dateTimeText(localClock().localNow()).c_str());
}

void HeadlessSession::errorMessage(const char* text)
{
    errors_.emplace_back(text);
    // The text is compared in its translated form, so this match depends on the manager reporting
    // the same translation. Other errors are kept in the list and do not end the run.
    if (errors_.back() == translated(TErgoManager::kCommunicationErrorText)) supervisor_.acquisitionFailed();
}

// Does nothing when no protocol is recording, as after an end during monitoring. The last stage's
// reading goes in before endProtocol, while the stage and its time can still be asked for.
void HeadlessSession::closeProtocol()
{
    if (!manager_->isRecording()) return;
    const bool wanted = manager_->getCurrentStage()->getTakeBP();
    if (manager_->isBloodPressurePending() && wanted) {
        manager_->setBloodPressurePending(false);
        takeReading(true);
    }
    if (!wanted) manager_->setBloodPressureNow(0, 0);
    manager_->endProtocol();
}
