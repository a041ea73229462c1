#pragma once
// The protocol side of a live test: starting the recording, the stage clock
// and the operator's stage commands, what each stage change stores in the
// study, the targets of the treadmill or ergometer, the blood-pressure
// readings and the summary results at the end. The stress-test manager owns
// one and delegates these operations to it; all run on the main thread.
//
// A stage change stores in the study: the finished stage with the time it
// really lasted (appended to the study's protocol), its METs
// ("METS_PER_STAGE"), each lead's mean ST level and slope over it
// ("STLEVEL_PER_STAGE(i)", "STSLOPE_PER_STAGE(i)"), the averaged beat of
// every lead (StageAverages) and a stage-end event (StageEndEvents). The
// clock moves to the next stage once a stage has run its planned time; the
// last stage runs until the operator ends the protocol.
//
// Calls that would corrupt the study change nothing and are traced: a
// second start while recording (it would move the recording's start), and
// nextStage, gotoRecovery, endProtocol or a reading while not recording (a
// second end would append a phantom stage). A write to the study that fails
// (the study's save, the event list, the averaged beats) is traced and
// reported through the observer's errorMessage, once per failure run of the
// writes that share writeFailures (StudyWriteReport); the test goes on, and averaged beats that
// failed are written again at the next stage change.
//
// The study (with its signal, averages and event list attached), the
// measurement, the averager, the database and the observer are not owned and
// must outlive this; the machine's worker is owned.

#include <memory>

#include "session/MachineControl.h"
#include "session/StageAverages.h"
#include "session/StageEndEvents.h"
#include "session/StudyWriteReport.h"
#include "study/ErgoProtocol.h"

class BeatMeasurement;
class IProtocolObserver;
class TBeatAverager;
class TErgoDatabase;
class TErgoStudy;

class ProtocolRun {
public:
    // Copies the protocol and stores "PREDICTED_MAX_BPM" and
    // "PREDICTED_SUBMAX_BPM". A protocol without stages throws Exception
    // "TErgoManager::TErgoManager : el protocolo no tiene etapas".
    ProtocolRun(TErgoStudy& study, const TErgoProtocol& protocol, std::unique_ptr<MachineWorker> machine,
                BeatMeasurement& measurement, const TBeatAverager& averager, TErgoDatabase& database,
                IProtocolObserver& observer, WriteFailureRun& writeFailures);

    // Starts recording at stage 0: dateTime ("yyyymmddhhnnss") becomes the
    // study's recording date-time, the protocol's type, mode and name go into
    // the study's protocol, the observers hear protocolStart, the machine is
    // started on stage 0 and a reading is due.
    void start(const char* dateTime);
    // While recording: the next stage once the current one has run its time.
    void runStageClock();
    // Seconds of recording at which the stage clock changes stage next: infinity
    // when it will not (not recording, held, or the last stage, which runs until ended).
    double stageClockEnd() const;
    // While held the clock starts no stage: the operator is asked whether to end
    // the test, and a Yes must end the stage the question was asked in. A stage
    // whose time ran out meanwhile changes at the first block after the release.
    void holdStageClock(bool held) { stageClockHeld_ = held; }
    // To the next stage, saving the study; a reading is due. Nothing at the last stage.
    void nextStage();
    // To the first recovery stage from the current one on (the current one
    // again when it is one); a reading is due. Nothing at the last stage or
    // with no recovery stage ahead.
    void gotoRecovery();
    // Closes the last stage, stops recording and stores "MAX_SYS_BP",
    // "MAX_DIA_BP", "MAX_METS", "MAX_DP" (the largest element of each array,
    // 0 at least), "MAX_VO2" (3.5 × "MAX_METS") and "MAX_BPM", the heart-rate
    // trend's peak from the start of exercise on
    // (TErgoResultSet::storePeakHeartRate); does not save the study. The
    // machine is stopped and its worker ends without being waited for.
    void endProtocol();

    void applyStageTargets() { machine_.applyTargets(*getCurrentStage()); }
    void dropController() { machine_.drop(); }
    // Stops a machine still running; its worker ends without being waited for.
    void finishMachine() { machine_.finish(); }
    // A paused treadmill gets speed 0; the targets are sent again.
    void setPause(bool paused);

    // While recording: appends systolic, diastolic, the double product (the
    // smoothed heart rate × systolic) and the heart rate to the per-reading
    // arrays, and the non-zero ones to their trends at time (seconds of
    // recording). A declined reading (0 and 0) keeps the arrays in step.
    void setBloodPressure(double systolic, double diastolic, double time);
    void setBloodPressureNow(double systolic, double diastolic) { setBloodPressure(systolic, diastolic, getTime()); }
    // Set by the run when a reading is due; the session window clears it.
    void setBloodPressurePending(bool pending) { bloodPressurePending_ = pending; }
    bool isBloodPressurePending() const { return bloodPressurePending_; }

    // Seconds of recording: the study signal's duration.
    double getTime() const;
    double getStageTime() const { return getTime() - stageStart_; }
    int getPhaseTime() const;
    TErgoProtocolStage* getCurrentStage() { return &protocol_.getStage(currentStage_); }
    // Stage 0 while the current one is stage 0.
    TErgoProtocolStage* getPreviousStage() { return &protocol_.getStage(currentStage_ - 1); }
    int getCurrentStageIndex() const { return currentStage_; }
    bool isLastStage() const { return currentStage_ + 1 == protocol_.getStageCount(); }
    bool isExerciseStage() const;
    bool isRecoveryStage() const;
    // Phase rest; or an ergometer stage of 0 W, a treadmill stage at 0 km/h
    // and 0 %, an ECG or generic stage of another phase than exercise.
    bool isUnloadedStage() const;
    double getStageMETs(int stage) const;
    // "patient/trainingZoneMax" and "patient/trainingZoneSubMax" read as
    // decimal numbers with a point; 0 when the text does not start with one.
    double getPredictedMaxBPM() const;
    double getPredictedSubMaxBPM() const;
    bool isRecording() const { return recording_; }
    const TErgoProtocol& getProtocol() const { return protocol_; }
    const MachineControl& getMachine() const { return machine_; }

private:
    // Closes the current stage and makes stage current (stage count: closes
    // the last one without moving).
    void changeStage(int stage);
    void storeStageMeans(int storedStages);
    void saveStudy();
    void storeMaxima();
    // Traces a command that finds no recording and answers whether it may go on.
    bool recordingFor(const char* operation) const;
    const TErgoProtocolStage& currentStage() const { return protocol_.getStage(currentStage_); }

    TErgoStudy& study_;
    TErgoProtocol protocol_;
    BeatMeasurement& measurement_;
    TErgoDatabase& database_;
    IProtocolObserver& observer_;
    MachineControl machine_;
    StudyWriteReport studySave_;
    StudyWriteReport eventsSave_;
    StudyWriteReport averagesAppend_;
    StageAverages stageAverages_;
    StageEndEvents stageEndEvents_;
    bool recording_ = false;
    bool bloodPressurePending_ = false;
    bool stageClockHeld_ = false;
    int currentStage_ = 0;
    int stageStart_ = 0;  // whole seconds of recording, for the stage clock
    // Where the stage really began: its stored duration counts from here, so
    // the stored durations add up to the recording and the stages' start
    // times stay on the signal.
    double stageBegan_ = 0;
    int phaseStart_ = 0;
    int lastPhase_ = -1;
};
