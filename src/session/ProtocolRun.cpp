/*
 * Drives a test through its stages, with time taken from the study signal's duration. The block
 * clock and the operator's commands all end in changeStage, which closes the running stage in the
 * study before it makes the next one current; the callers then send the new stage's targets. Two
 * protocols are in play: the run's own copy holds the plan, and the study's grows by one entry for
 * each stage closed. Results per stage are indexed by the second, blood-pressure readings by their
 * own count.
 */
#include "session/ProtocolRun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "session/BeatMeasurement.h"
#include "session/ProtocolObserver.h"
#include "session/SessionTrace.h"
#include "signal/core/Signal.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StageRows.h"

ProtocolRun::ProtocolRun(TErgoStudy& study, const TErgoProtocol& protocol, std::unique_ptr<MachineWorker> machine,
                         BeatMeasurement& measurement, const TBeatAverager& averager, TErgoDatabase& database,
                         IProtocolObserver& observer, WriteFailureRun& writeFailures)
    : study_(study),
      protocol_(protocol),
      measurement_(measurement),
      database_(database),
      observer_(observer),
      machine_(std::move(machine), protocol.getType(), observer),
      studySave_(observer, writeFailures),
      eventsSave_(observer, writeFailures),
      averagesAppend_(observer, writeFailures),
      stageAverages_(*study.getAverages(), averager, averagesAppend_),
      stageEndEvents_(*study.getEventList(), eventsSave_)
{
    // Checked before anything else runs, because currentStage reads a stage of the protocol
    // without testing that there is one.
    if (protocol_.getStageCount() == 0) throw Exception("TErgoManager::TErgoManager : el protocolo no tiene etapas");
    TErgoResultSet& results = *study_.getResultSet();
    results.predictedMaxBpm().setValue(getPredictedMaxBPM());
    results.predictedSubmaxBpm().setValue(getPredictedSubMaxBPM());
}

bool ProtocolRun::recordingFor(const char* operation) const
{
    if (!recording_)
        traceSession(std::string("TErgoManager::") + operation + " : la prueba no se registra, no se hace nada");
    return recording_;
}

void ProtocolRun::start(const char* dateTime)
{
    if (recording_) {
        traceSession("TErgoManager::startProtocol : la prueba ya se registra, no se hace nada");
        return;
    }
    study_.setRecordingDateTime(dateTime);
    TErgoProtocol& recorded = *study_.getProtocol();
    recorded.setType(protocol_.getType());
    recorded.setMode(protocol_.getMode());
    recorded.setName(protocol_.getName());
    // Set, with the stage counters, before the observers are told, so one that calls back finds a
    // recording at stage 0.
    recording_ = true;
    currentStage_ = 0;
    stageStart_ = 0;
    stageBegan_ = 0;
    phaseStart_ = 0;
    lastPhase_ = -1;
    measurement_.restart();
    observer_.protocolStart();
    machine_.start(currentStage());
    bloodPressurePending_ = true;
}

void ProtocolRun::runStageClock()
{
    // On the last stage this stays true once its time is up; nextStage then returns without
    // changing anything.
    if (recording_ && !stageClockHeld_ && currentStage().getDuration() <= getStageTime()) nextStage();
}

double ProtocolRun::stageClockEnd() const
{
    if (!recording_ || stageClockHeld_ || isLastStage()) return std::numeric_limits<double>::infinity();
    return stageStart_ + currentStage().getDuration();
}

void ProtocolRun::nextStage()
{
    if (!recordingFor("nextStage") || currentStage_ >= protocol_.getStageCount() - 1) return;
    // Moves currentStage_, so the targets, the stop test and the save below all concern the new
    // stage.
    changeStage(currentStage_ + 1);
    applyStageTargets();
    // Only an unloaded recovery stops the machine; a rest stage ahead of exercise leaves it
    // running on its targets.
    if (isRecoveryStage() && isUnloadedStage()) machine_.stop();
    saveStudy();
    bloodPressurePending_ = true;
}

void ProtocolRun::gotoRecovery()
{
    if (!recordingFor("gotoRecovery") || isLastStage()) return;
    // The search starts at the current stage. With rest, exercise, exercise, recovery, a call from
    // stage 1 goes to 3 and stage 2 is never stored; a call from a recovery stage closes it and
    // begins it again.
    int recovery = currentStage_;
    while (recovery < protocol_.getStageCount() &&
           protocol_.getStage(recovery).getPhase() != TErgoProtocolStage::RECOVERY)
        ++recovery;
    if (recovery == protocol_.getStageCount()) return;
    changeStage(recovery);
    applyStageTargets();
    if (isUnloadedStage()) machine_.stop();
    // In both modes: a stage-mode recovery without its reading would shift
    // every later reading to another stage's row.
    bloodPressurePending_ = true;
}

void ProtocolRun::endProtocol()
{
    if (!recordingFor("endProtocol")) return;
    // The stage count is no valid index: it makes changeStage close the last stage while
    // currentStage_ stays on it, so later queries still find a stage.
    changeStage(protocol_.getStageCount());
    recording_ = false;
    // Comes after changeStage, which adds the last stage's METs, so that the maxima include them.
    storeMaxima();
    machine_.finish();
    observer_.protocolEnd();
}

void ProtocolRun::changeStage(int stage)
{
    // Read once, so the stored duration, the stage-end event and the next stage's start agree on
    // the same moment.
    const double changeTime = getTime();
    const TErgoProtocolStage& finished = currentStage();
    TErgoProtocol& recorded = *study_.getProtocol();
    TErgoProtocolStage& entry = recorded.insertStage(recorded.getStageCount());
    entry = finished;
    entry.setDuration(changeTime - stageBegan_);
    const int storedStages = recorded.getStageCount();

    TValueArray& mets = study_.getResultSet()->metsPerStage();
    mets.resize(storedStages);
    // The row is the stored stage, the METs those of the planned one. After rest, exercise 1 and a
    // jump to recovery 3, closing that recovery fills row 2 with the METs of stage 3.
    mets.setValue(storedStages - 1, getStageMETs(currentStage_));
    storeStageMeans(storedStages);
    // Only after the means are stored: the next stage must start with empty ones.
    measurement_.stageMeans().reset();
    stageAverages_.add();
    stageEndEvents_.add(finished, protocol_.getMode(), changeTime);

    if (stage < protocol_.getStageCount()) {
        currentStage_ = stage;
        // Truncated for the clock, exact for the record. A change at 180.4 s gives 180 and 180.4:
        // a next stage planned for 180 s ends once 360 s are reached, and if that is exactly at
        // 360 its stored duration is 179.6 s.
        stageStart_ = static_cast<int>(changeTime);
        stageBegan_ = changeTime;
    }
    observer_.stageChange();
    const int phase = currentStage().getPhase();
    if (phase != lastPhase_) {
        phaseStart_ = static_cast<int>(changeTime);
        lastPhase_ = phase;
    }
}

void ProtocolRun::storeStageMeans(int storedStages)
{
    TErgoResultSet& results = *study_.getResultSet();
    const StageStMeans& means = measurement_.stageMeans();
    for (int lead = 0; lead < study_.getSignal()->getChannelCount(); ++lead) {
        for (auto [array, value] : {std::pair{&results.stLevelPerStage(lead), means.level(lead)},
                                    std::pair{&results.stSlopePerStage(lead), means.slope(lead)}}) {
            // Sized by the stages stored so far, so each lead's arrays keep the same rows as the
            // METs.
            array->resize(storedStages);
            array->setValue(storedStages - 1, value);
        }
    }
}

void ProtocolRun::saveStudy()
{
    studySave_.record(database_.saveStudy(&study_), translated("no se pudo guardar el estudio"));
}

void ProtocolRun::storeMaxima()
{
    TErgoResultSet& results = *study_.getResultSet();
    results.updateMaxima();
    // The start of exercise is taken from the study's protocol, whose durations are the real ones,
    // not from the plan.
    results.storePeakHeartRate(exerciseStartSeconds(*study_.getProtocol()));
}

void ProtocolRun::setPause(bool paused)
{
    // The flag goes first, because applyTargets reads it to choose the treadmill's speed.
    machine_.setPaused(paused);
    applyStageTargets();
}

void ProtocolRun::setBloodPressure(double systolic, double diastolic, double time)
{
    if (!recordingFor("setBloodPressure")) return;
    TErgoResultSet& results = *study_.getResultSet();
    const double heartRate = measurement_.getHeartRate();
    const double doubleProduct = heartRate * systolic;
    // The systolic count numbers the reading for all four arrays, which keeps their rows aligned.
    // With two readings stored, 120 mmHg at 100 bpm goes to row 2 with a double product of 12000.
    const int reading = results.sysBpPerStage().getCount();
    for (auto [array, value] :
         {std::pair{&results.sysBpPerStage(), systolic}, std::pair{&results.diaBpPerStage(), diastolic},
          std::pair{&results.dpPerStage(), doubleProduct}, std::pair{&results.bpmPerStage(), heartRate}}) {
        array->resize(reading + 1);
        array->setValue(reading, value);
    }
    for (auto [trend, value] : {std::pair{&results.sysBpTrend(), systolic}, std::pair{&results.diaBpTrend(), diastolic},
                                std::pair{&results.dpTrend(), doubleProduct}}) {
        // A zero stands for no value and would draw a false drop in the trend, so it is kept in
        // the arrays only.
        if (value != 0) trend->add(time, value);
    }
}

double ProtocolRun::getTime() const
{
    // Recorded samples are the clock: when none arrive, time stands still and no stage runs out.
    return study_.getSignal()->getDuration();
}

int ProtocolRun::getPhaseTime() const
{
    return static_cast<int>(getTime() - phaseStart_);
}

bool ProtocolRun::isExerciseStage() const
{
    return currentStage().getPhase() == TErgoProtocolStage::EXERCISE;
}

bool ProtocolRun::isRecoveryStage() const
{
    return currentStage().getPhase() == TErgoProtocolStage::RECOVERY;
}

bool ProtocolRun::isUnloadedStage() const
{
    const TErgoProtocolStage& stage = currentStage();
    // Rest counts as unloaded whatever targets the stage carries, so the parameters are looked at
    // for other phases only.
    if (stage.getPhase() == TErgoProtocolStage::REST) return true;
    switch (protocol_.getType()) {
        case TErgoProtocol::ERGOMETER:
            return stage.getParameter("workload", "watts") == 0;
        case TErgoProtocol::TREADMILL:
            return stage.getParameter("speed", "km/h") == 0 && stage.getParameter("incline", "%") == 0;
        default:
            return stage.getPhase() != TErgoProtocolStage::EXERCISE;
    }
}

double ProtocolRun::getStageMETs(int stage) const
{
    return protocol_.computeMets(&study_, stage);
}

double ProtocolRun::getPredictedMaxBPM() const
{
    return numbertext::decimalValue(study_.getInfo("patient/trainingZoneMax"));
}

double ProtocolRun::getPredictedSubMaxBPM() const
{
    return numbertext::decimalValue(study_.getInfo("patient/trainingZoneSubMax"));
}
