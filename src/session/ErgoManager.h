#pragma once
// The engine of one live stress test. It owns the acquisition driver's thread
// and the whole live chain on the 13-lead 1000 Hz signal the driver appends:
// for every block (newData, on the main thread) the display path (an
// anti-alias downsampler to 500 Hz, then the selectable display filters), the
// detecting and averaging chain (LiveBeatChain), while recording the copy of
// the block into the study's signal, and the stage clock. Each beat the chain
// finishes is recorded into the study's beat list while recording and, when
// valid, measured (BeatMeasurement) and announced; the protocol side (stages,
// targets, blood pressure, results) is ProtocolRun's.
//
// A write to the study that fails (its signal, its beats, its averaged beats,
// the event list, the study's save) does not stop the test: it is traced and
// the observers hear "Error al grabar el estudio: " and the failure's text,
// once per failure run: not again until every write that failed has worked
// again (StudyWriteReport). The signal heals by itself: each block
// appends from the study's own count, so what failed goes in with the next
// block while the raw ring still holds it (82 s); meanwhile the recording
// time stands still and so does the stage clock. Beats that failed go in
// ahead of the next one (StudyBeatWriter), averaged beats at the next stage
// change (StageAverages). Samples that left the ring
// go in as the zeros the ring serves, traced, so the study's time stays
// aligned with its beats. No exception leaves a block or a beat into the
// driver or the detector: an unexpected one is traced and reported the same
// way.
//
// Construction refuses (Exception, nothing left running, nothing leaked) a
// source rate other than 1000 Hz, a study signal that is not 13 channels at
// the source's rate, and a protocol without stages. The owner resets a
// started manager before deleting it (the destructor does it when the owner
// did not), never from inside one of its notifications. The source, the
// study (with its signal, beat list, averages and event list attached) and
// the observers and the database (its settings, the study's saves) are not
// owned. The machine's
// worker (null for manual operation) is owned: the protocol's end and reset
// stop a machine still running and let the worker end without waiting for
// it; an owner that must not wait in the destructor waits for
// isMachineSettled first, with its own loop running. Main thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "devices/ErgoDriver.h"
#include "devices/ErgoDriverObserver.h"
#include "platform/ObserverList.h"
#include "session/BeatMeasurement.h"
#include "session/BeatRefinement.h"
#include "session/ErgoManagerObserver.h"
#include "session/LiveBeatChain.h"
#include "session/ProtocolObserver.h"
#include "session/ProtocolRun.h"
#include "session/StSmoother.h"
#include "session/StudyBeatWriter.h"
#include "session/StudyWriteReport.h"
#include "signal/beats/AutomaticSt.h"
#include "signal/core/BufferedSignal.h"
#include "signal/filters/AntialiasDownsamplerStreamFilter.h"
#include "signal/filters/ECGStreamFilter.h"

class Source;
class TErgoDatabase;
class TErgoStudy;

class TErgoManager final : public ErgoDriverObserver, private LiveBeatObserver, private IProtocolObserver {
public:
    static constexpr int kLeadCount = 13;
    static constexpr int kDisplayRateHz = 500;
    static constexpr int kDisplayFactor = LiveBeatChain::kRateHz / kDisplayRateHz;
    static constexpr int kDisplayRingBlocks = 20;
    // What the observers hear when the acquisition source fails (translated).
    static constexpr const char* kCommunicationErrorText =
        "Error de comunicación con el dispositivo adquisidor de ECG. La prueba debe ser finalizada.";

    using TAverager = StSmoother;

    // driverTiming: how often the driver polls the source (tests shorten or lengthen it).
    TErgoManager(Source* source, TErgoStudy* study, const TErgoProtocol& protocol, TErgoDatabase& database,
                 std::unique_ptr<MachineWorker> machine, ErgoDriverTiming driverTiming = {});
    ~TErgoManager();
    TErgoManager(const TErgoManager&) = delete;
    TErgoManager& operator=(const TErgoManager&) = delete;

    // Starts the driver's thread, with beat detection when qrsProcessing.
    void start(bool qrsProcessing);
    // Stops the driver (running its pending main-thread calls, so the
    // notifications of the blocks it still held may arrive in here) and the
    // detection. Harmless when nothing runs.
    void reset();
    // Rebuilds the display path from the present moment on and returns its
    // output. The signal returned before must not be used after.
    TSignal* setDisplayFilter(bool lineNotch, bool lowPass, bool baseline);
    // Observers are told in the order they were added; never removed.
    void addObserver(IErgoManagerObserver* observer) { observers_.add(observer); }

    void notifyNewData();
    void notifyNewBeat(const TBeat& beat);
    void notifyProtocolStart();
    void notifyStageChange();
    void notifyProtocolEnd();
    void notifyErrorMessage(const char* text);

    // The driver's notices, on the main thread.
    void newData(ErgoDriver* driver) override;
    void pacemakerPulse(ErgoDriver* driver, int sample) override;
    void communicationError(ErgoDriver* driver) override;
    void errorMessage(ErgoDriver* driver, const std::string& text) override;

    void restoreBaseline() { driver_.restoreBaseline(); }
    bool isElectrodeOff(int lead) { return driver_.isElectrodeOff(lead); }
    void setClearLead(int lead, bool clear) { driver_.setClearLead(lead, clear); }
    // A copy: the driver keeps the flags as atomics.
    std::array<bool, kLeadCount> getClearLeads() const;

    // The raw 1000 Hz signal (a ring of the last 82 s).
    TSignal* getSignal() { return &chain_.getRawSignal(); }
    // The 250 Hz signal the detector reads.
    TSignal* getDetectionSignal() { return &chain_.getDetectionSignal(); }
    TSignal* getFilteredSignal() const { return displayFilter_->getOutputSignal(); }
    // The low-pass setting the display path was last built with, as the setting holds it.
    const std::string& getDisplayLowPassType() const { return displayFilter_->getLowPassType(); }
    // The 500 Hz input of the display filters, searched for clipped samples.
    TSignal* getDisplayInputSignal() const { return displayInput_.get(); }
    TBeatAverager* getBeatAverager() { return &chain_.getBeatAverager(); }
    // Raw-signal positions of every pulse since the manager started.
    const std::vector<int>& getPacemakerPulses() const { return pacemakerPulses_; }

    // Beats and ST.
    static void refineBeat(TBeat& beat, TSignal* raw) { BeatRefinement::refineBeat(beat, *raw); }
    static int findLocalPeak(const VectorPropio& v, int center, bool minimaToo)
    {
        return BeatRefinement::findLocalPeak(v, center, minimaToo);
    }
    static VectorPropio decimate(const VectorPropio& v, int factor) { return AutomaticSt::decimate(v, factor); }
    double getHeartRate() const { return measurement_.getHeartRate(); }
    bool isAutomaticST() const { return measurement_.isAutomaticST(); }
    int getIsoOffset() const { return measurement_.calipers().getIsoOffset(); }
    int getJOffset() const { return measurement_.calipers().getJOffset(); }
    int getSTOffset() const { return measurement_.calipers().getSTOffset(); }
    void setIsoOffset(int samples) { measurement_.calipers().setIsoOffset(samples); }
    void setJOffset(int samples) { measurement_.calipers().setJOffset(samples); }
    void setSTOffset(int samples) { measurement_.calipers().setSTOffset(samples); }
    // Milliseconds from the J caliper to the ST caliper.
    int getSTDelay() const { return measurement_.calipers().getSTDelay(); }

    // The protocol. startProtocol throws Exception "TErgoManager::startProtocol
    // : QRSProcessing not enabled" on a manager started without detection.
    void startProtocol(const char* dateTime);
    void nextStage() { protocol_.nextStage(); }
    void gotoRecovery() { protocol_.gotoRecovery(); }
    void endProtocol() { protocol_.endProtocol(); }
    void applyStageTargets() { protocol_.applyStageTargets(); }
    void holdStageClock(bool held) { protocol_.holdStageClock(held); }
    void dropController() { protocol_.dropController(); }
    // Every machine command has run and reported back (true for manual operation).
    bool isMachineSettled() const { return protocol_.getMachine().isSettled(); }
    void setPause(bool paused) { protocol_.setPause(paused); }
    void setBloodPressure(double systolic, double diastolic, double time)
    {
        protocol_.setBloodPressure(systolic, diastolic, time);
    }
    void setBloodPressureNow(double systolic, double diastolic) { protocol_.setBloodPressureNow(systolic, diastolic); }
    void setBloodPressurePending(bool pending) { protocol_.setBloodPressurePending(pending); }
    bool isBloodPressurePending() const { return protocol_.isBloodPressurePending(); }
    double getTime() const { return protocol_.getTime(); }
    double getStageTime() const { return protocol_.getStageTime(); }
    int getPhaseTime() const { return protocol_.getPhaseTime(); }
    TErgoProtocolStage* getCurrentStage() { return protocol_.getCurrentStage(); }
    TErgoProtocolStage* getPreviousStage() { return protocol_.getPreviousStage(); }
    int getCurrentStageIndex() const { return protocol_.getCurrentStageIndex(); }
    int getProtocolMode() const { return protocol_.getProtocol().getMode(); }
    bool isLastStage() const { return protocol_.isLastStage(); }
    bool isExerciseStage() const { return protocol_.isExerciseStage(); }
    bool isRecoveryStage() const { return protocol_.isRecoveryStage(); }
    bool isUnloadedStage() const { return protocol_.isUnloadedStage(); }
    double getStageMETs(int stage) const { return protocol_.getStageMETs(stage); }
    double getPredictedMaxBPM() const { return protocol_.getPredictedMaxBPM(); }
    double getPredictedSubMaxBPM() const { return protocol_.getPredictedSubMaxBPM(); }
    bool isRecording() const { return protocol_.isRecording(); }
    // The sample of this manager's acquisition at which the recording began (0 before it did).
    int getRecordingStartSample() const { return recordingStart_; }

private:
    void beatAveraged(LiveBeatChain& chain, const TBeat& beat) override;
    void protocolStart() override { notifyProtocolStart(); }
    void stageChange() override { notifyStageChange(); }
    void protocolEnd() override { notifyProtocolEnd(); }
    void errorMessage(const char* text) override { notifyErrorMessage(text); }

    void processBlock();
    // Copies the raw samples the study's signal lacks into it, changing stage
    // on the way wherever the stage clock runs out.
    void recordBlock();
    // Those samples up to untilSeconds of recording.
    void appendToStudy(double untilSeconds);
    void recordBeat(const TBeat& beat);
    void updateTrends(const TBeat& beat);

    TErgoStudy& study_;
    TErgoDatabase& database_;
    const LiveSignalFormat format_;  // the live signals' unit, names and attributes
    ObserverList<IErgoManagerObserver> observers_;
    LiveBeatChain chain_;
    ErgoDriver driver_;
    BeatMeasurement measurement_;
    WriteFailureRun writeFailures_;  // of the protocol's writes and the ones here
    ProtocolRun protocol_;
    StudyWriteReport signalAppend_{*this, writeFailures_};
    StudyWriteReport beatAppend_{*this, writeFailures_};
    WriteFailureRun unexpectedFailures_;  // a run of its own: it is no write
    StudyWriteReport unexpected_{*this, unexpectedFailures_};
    StudyBeatWriter beatWriter_;
    std::vector<double> studyBlock_;  // the samples of one append to the study, channel after channel
    std::unique_ptr<TBufferedSignal<short>> displayInput_;
    std::unique_ptr<TAntialiasDownsamplerStreamFilter<short, short>> displayDownsampler_;
    std::unique_ptr<TECGStreamFilter> displayFilter_;
    std::vector<int> pacemakerPulses_;
    bool qrsProcessing_ = false;
    bool running_ = false;
    int recordingStart_ = 0;  // the raw sample at which recording began
};
