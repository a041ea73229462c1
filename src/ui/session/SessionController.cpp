#include "ui/session/SessionController.h"

#include <algorithm>
#include <cmath>

#include "session/ErgoManager.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/filters/ECGFilter.h"
#include "study/DisplayFilterTypes.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "trace/Traza.h"
#include "ui/session/ClippingAdapterMonitor.h"
#include "ui/session/ClippingAdapterStudy.h"
#include "ui/session/PacemakerAdapterMonitor.h"
#include "ui/session/PacemakerAdapterStudy.h"
#include "ui/session/StripReport.h"

namespace {

constexpr int kPacemakerFactor = 14;
constexpr int kClippingLimit = 1916;
// A reading is due this many seconds before a stage's planned end.
constexpr int kReadingLead = 20;
// A print starts this many seconds before the event it follows.
constexpr double kPrintLead = 5;

void trace(const char* line)
{
    Traza::instancia()->imprimir(0, "%s", line);
}

bool pacemakerMarked(TErgoStudy& study)
{
    const std::vector<RiskFactorData>& riskFactors = study.getRiskFactors();
    return std::ssize(riskFactors) > kPacemakerFactor && riskFactors[kPacemakerFactor].state == RiskFactorData::YES;
}

}  // namespace

class SessionController::Relay final : public IErgoManagerObserver {
public:
    explicit Relay(IErgoManagerObserver& target) : target_(target) {}

    void newData() override { target_.newData(); }
    void newBeat(const TBeat& beat) override { target_.newBeat(beat); }
    void protocolStart() override { target_.protocolStart(); }
    void stageChange() override { target_.stageChange(); }
    void protocolEnd() override { target_.protocolEnd(); }
    void errorMessage(const char* text) override { target_.errorMessage(text); }

private:
    IErgoManagerObserver& target_;
};

SessionController::SessionController(Source& source, TErgoStudy& study, const TErgoProtocol& protocol,
                                     TErgoDatabase& database, std::unique_ptr<MachineWorker> machine,
                                     IErgoManagerObserver& listener, View& view, ManagerFactory makeManager)
    : source_(source),
      study_(study),
      protocol_(protocol),
      view_(view),
      makeManager_(std::move(makeManager)),
      machine_(std::move(machine)),
      speedUnits_(database.readConfig("workingUnits/treadmillSpeed")),
      inclineUnits_(database.readConfig("workingUnits/treadmillIncline")),
      workloadUnits_(database.readConfig("workingUnits/ergometerWorkload"))
{
    if (!makeManager_)
        makeManager_ = [this, &database](std::unique_ptr<MachineWorker> given) {
            return std::make_unique<TErgoManager>(&source_, &study_, protocol_, database, std::move(given));
        };
    manager_ = makeManager_(nullptr);
    relay_ = std::make_unique<Relay>(listener);
    manager_->addObserver(relay_.get());
    manager_->start(false);
    Traza::instancia()->imprimir(0, "Se inicia adquisición del estudio Id:%d", study_.getId());
    // The test's own protocol; the study's keeps its default type until the protocol starts.
    stripFilter_ =
        DisplayFilterTypes(database, protocol_.getType()).recordedChain(study_.getSignal(), study_.getBeatList());
    report_ = std::make_unique<StripReport>(study_, *stripFilter_);
    studyPulses_ = std::make_unique<TPacemakerAdapterStudy>(&study_.getResultSet()->pacemakerPulses());
    studyPulses_->setVisible(pacemakerMarked(study_));
    if (study_.getSignal()->getBits() >= 12)
        studyClipping_ = std::make_unique<TClippingAdapterStudy>(study_.getSignal(), kClippingLimit);
    attachMonitorAdapters();
}

SessionController::~SessionController()
{
    // Off the manager first, so a call that the driver's stop runs never reaches a half-destroyed window.
    relay_ = nullptr;
    manager_->reset();
    manager_ = nullptr;
}

// The monitors' adapters over the present manager: the pacemaker marks, shown as the study's risk factor says,
// and the clipped runs of a signal of 12 bits or more.
void SessionController::attachMonitorAdapters()
{
    monitorPulses_ = std::make_unique<TPacemakerAdapterMonitor>(manager_.get());
    monitorPulses_->setVisible(pacemakerMarked(study_));
    if (study_.getSignal()->getBits() >= 12)
        monitorClipping_ = std::make_unique<TClippingAdapterMonitor>(manager_.get(), kClippingLimit);
}

void SessionController::startTest()
{
    const std::array<bool, TErgoManager::kLeadCount> clearLeads = manager_->getClearLeads();
    const int isoOffset = manager_->getIsoOffset();
    const int jOffset = manager_->getJOffset();
    const int stOffset = manager_->getSTOffset();
    manager_->reset();
    view_.releaseManager();
    monitorPulses_ = nullptr;
    monitorClipping_ = nullptr;
    std::unique_ptr<TErgoManager> test;
    try {
        test = makeManager_(std::move(machine_));
    } catch (...) {
        // The monitoring goes on as it was: the operator keeps the ECG and is told why the test did not start.
        manager_->start(false);
        attachMonitorAdapters();
        view_.showManager();
        throw;
    }
    manager_ = std::move(test);
    manager_->addObserver(relay_.get());
    for (int lead = 0; lead < TErgoManager::kLeadCount; ++lead)
        manager_->setClearLead(lead, clearLeads[lead]);
    manager_->setIsoOffset(isoOffset);
    manager_->setJOffset(jOffset);
    manager_->setSTOffset(stOffset);
    manager_->start(true);
    attachMonitorAdapters();
    view_.showManager();
}

// ---- Stages and readings ------------------------------------------------------

int SessionController::elapsedSeconds() const
{
    const double elapsed =
        manager_->getProtocolMode() == TErgoProtocol::RAMP ? manager_->getPhaseTime() : manager_->getStageTime();
    return static_cast<int>(std::trunc(elapsed));
}

void SessionController::takeTime()
{
    protocolSeconds_ = static_cast<int>(std::trunc(manager_->getTime()));
    takeStageTime();
}

void SessionController::takeStageTime()
{
    stageSeconds_ = elapsedSeconds();
}

bool SessionController::canChangeStage() const
{
    return stageSeconds_ != 0 && manager_->getHeartRate() != 0;
}

void SessionController::askDueReading()
{
    const TErgoProtocolStage* stage = manager_->getCurrentStage();
    if (!stage) return;
    const int planned = static_cast<int>(std::trunc(stage->getDuration()));
    const bool wanted = stage->getTakeBP();
    // A ramp's exercise takes its reading at once.
    const bool atOnce =
        manager_->getProtocolMode() == TErgoProtocol::RAMP && stage->getPhase() == TErgoProtocolStage::EXERCISE;
    if (!manager_->isBloodPressurePending() || (!atOnce && planned - stageSeconds_ > kReadingLead)) return;
    // An entry still open for an earlier stage is never replaced: what the operator is typing goes to the stage it
    // was asked for, and this stage's prompt follows it.
    if (wanted && view_.readingEntryOpen()) return;
    manager_->setBloodPressurePending(false);
    if (wanted)
        view_.openReadingEntry();
    else if (!atOnce)
        recordEmptyReading();
}

void SessionController::recordEmptyReading()
{
    // The entries are stored in the order of their stages: behind an entry still open for an earlier stage, this
    // one waits for that entry's answer.
    if (view_.readingEntryOpen())
        ++emptyReadingsWaiting_;
    else
        storeEmptyReading();
}

void SessionController::storeEmptyReading()
{
    manager_->setBloodPressureNow(0, 0);
    view_.addReadingComment("");
}

bool SessionController::stageCommand(bool recovery)
{
    if (!canChangeStage()) return false;
    const TErgoProtocolStage* stage = manager_->getCurrentStage();
    if (!stage) return false;
    const int elapsed = elapsedSeconds();
    const int planned = static_cast<int>(std::trunc(stage->getDuration()));
    const bool wanted = stage->getTakeBP();
    const bool pending = manager_->isBloodPressurePending();
    if (pending && wanted) {
        // Behind an entry still open for an earlier stage the prompt stays pending: the stage change then stores
        // this stage's entry as missing.
        if (!view_.readingEntryOpen()) {
            manager_->setBloodPressurePending(false);
            view_.openReadingEntry();
        }
    } else if (manager_->getProtocolMode() != TErgoProtocol::RAMP && !wanted && planned - elapsed > kReadingLead) {
        manager_->setBloodPressurePending(false);
        recordEmptyReading();
    }
    if (recovery)
        manager_->gotoRecovery();
    else
        manager_->nextStage();
    return true;
}

void SessionController::stageChangeBegins()
{
    stageChanging_ = true;
    // The stage that ended asked for its reading while the entry was still open for an earlier stage: the reading
    // was never taken.
    if (manager_->isBloodPressurePending() && view_.readingEntryOpen()) recordEmptyReading();
}

bool SessionController::readingEntered(int systolic, int diastolic, const std::string& comment)
{
    if (manager_->isRecording()) {
        manager_->setBloodPressure(systolic, diastolic, protocolSeconds_);
        view_.addReadingComment(comment);
        for (; emptyReadingsWaiting_ > 0; --emptyReadingsWaiting_)
            storeEmptyReading();
    }
    return closeAfterPressure_;
}

// ---- The close ------------------------------------------------------------------

SessionController::Close SessionController::closeRequested()
{
    // A second request while a sequence runs (the title bar, the protocol's end) joins it.
    if (closing_ || closeAfterPressure_) return Close::Wait;
    // The manager finishes a stage change (its save, the new stage's reading) after telling it: a close asked
    // for meanwhile, from a box of the automatic print, goes on once the change is whole.
    if (stageChanging_) {
        view_.closeLater();
        return Close::Wait;
    }
    trace("fSession.OnClose");
    view_.closeStarts();
    if (!manager_->isRecording()) return Close::Leave;
    // A reading asked for now or before and not answered yet: the question waits for the entry, so that the end
    // never leaves that stage without its reading. An ended stage's entry is answered first, never replaced by
    // the current stage's prompt (that would cancel what the operator is typing); the close then comes back here.
    const TErgoProtocolStage* stage = manager_->getCurrentStage();
    if (!view_.readingEntryOpen() && stage && stage->getTakeBP() && manager_->isBloodPressurePending()) {
        manager_->setBloodPressurePending(false);
        view_.openReadingEntry();
    }
    if (view_.readingEntryOpen()) {
        closeAfterPressure_ = true;
        view_.holdReadingEntryForEnd();
        return Close::Wait;
    }
    const bool ends = askToEnd();
    if (!manager_->isRecording()) return Close::Leave;
    if (!ends) {
        trace("Se cancela la finalización del estudio");
        return Close::Wait;
    }
    endProtocol();
    return Close::Leave;
}

bool SessionController::askToEnd()
{
    // A Yes ends the stage the question was asked in: no stage starts while the operator decides.
    closing_ = true;
    manager_->holdStageClock(true);
    struct Release {
        SessionController& controller;
        ~Release()
        {
            controller.manager_->holdStageClock(false);
            controller.closing_ = false;
        }
    } release{*this};
    return view_.confirmEnd();
}

void SessionController::endProtocol()
{
    const TErgoProtocolStage* stage = manager_->getCurrentStage();
    if (!stage || !stage->getTakeBP()) recordEmptyReading();
    closing_ = true;
    manager_->endProtocol();
    closing_ = false;
    view_.testEnded();
    trace("Finaliza la adquisición del estudio");
}

void SessionController::terminate()
{
    closeAfterPressure_ = false;
    if (!manager_->isRecording()) return;
    if (view_.readingEntryOpen()) view_.cancelReadingEntry();
    const TErgoProtocolStage* stage = manager_->getCurrentStage();
    if (stage && stage->getTakeBP() && manager_->isBloodPressurePending()) {
        manager_->setBloodPressurePending(false);
        recordEmptyReading();
    }
    endProtocol();
}

// ---- Strips -----------------------------------------------------------------------

double SessionController::autoPrintStart()
{
    const TErgoProtocol& recorded = *study_.getProtocol();
    takeStageValues(recorded.getType(), recorded.getStage(recorded.getStageCount() - 1));
    const TErgoEventList& events = *study_.getEventList();
    const double eventStart = events.getCount() > 0 ? events.getEvent(events.getCount() - 1)->getPosition() : 0;
    return eventStart - kPrintLead;
}

void SessionController::takeCurrentStageValues()
{
    if (const TErgoProtocolStage* stage = manager_->getCurrentStage())
        takeStageValues(study_.getProtocol()->getType(), *stage);
}

void SessionController::takeStageValues(int protocolType, const TErgoProtocolStage& stage)
{
    if (protocolType == TErgoProtocol::TREADMILL) {
        eventSpeed_ = static_cast<float>(stage.getParameter("speed", speedUnits_.c_str()));
        eventIncline_ = static_cast<float>(stage.getParameter("incline", inclineUnits_.c_str()));
    } else if (protocolType == TErgoProtocol::ERGOMETER) {
        eventWorkload_ = static_cast<float>(stage.getParameter("workload", workloadUnits_.c_str()));
    }
}

StripPrint SessionController::prepareStrip(double start, const std::string& description, bool lineNotch, bool lowPass,
                                           bool baseline)
{
    // A span that begins before the recording prints from its start.
    StripPrint strip{std::max(0.0, start), eventSpeed_, eventIncline_, eventWorkload_, description, {}};
    if (!report_->hasStripView()) report_->createStripView("MemoCurrentStrip", "TfrxSignalView", "currentStripGraphic");
    const StripWindowState state{
        speedUnits_, workloadUnits_, manager_->getTime(), manager_->getSignal()->getChannelCount(), lineNotch,
        lowPass,     baseline};
    // The page is taken whole now: what the test does next never reaches it.
    strip.page = report_->prepare(strip, state);
    return strip;
}
