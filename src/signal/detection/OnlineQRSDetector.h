#pragma once
// Turns a growing multichannel signal into finished multi-lead beats while it
// is still being recorded. A subclass finds the QRS complexes of one channel
// at a time (detectChannel); this class queues the per-channel detections,
// groups those of different channels that belong to one heartbeat, rejects
// groups that are too weak or come too early, measures the beat (fiducial
// time, wave times, QRS width and amplitude, PR and QT per lead; RR, mean RR
// and heart rate), appends it to the beat list and tells every observer.
// A beat's id is its number in the recording: a beat the list does not take
// (addBeat answers -1) is traced, announced to no one and not numbered, so
// the ids of a file list are its indices.
//
// Driving: setBeatList, addObserver, start, then process whenever the signal
// has grown (the stress-test manager calls it once the signal reaches
// getCurrentTime() + getDelay() + 0.2 s), and stop. Beats come out late: a
// channel reports a beat when it has found the next one, a group forms only
// when some channel already holds two detections, and an early beat may be
// held until the next beat decides whether it was real.
//
// Lead columns written per lead: 0 fiducial time (the beat's, on every lead),
// 1..5 P, Q, R, S, T times, 6 QRS, 7 P and 8 T polarity, 9 grouped flag,
// 13 QRS width, 14 QRS amplitude (counts of the detector's signal),
// 15 PR and 16 QT interval. Beat values 0 RR, 1 mean RR, 2 heart rate.
//
// Main thread only. Nothing here throws. stop may be called at any time (also
// twice, or before start); a detector destroyed while started frees what
// start built.

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/ObserverList.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/core/VectorPropio.h"

class TBeatList;
class IOnlineQRSDetectorObserver;

class TOnlineQRSDetector {
public:
    // A sample field holding this is absent; a field at kAbsent + 1 or more counts as present.
    static constexpr int kAbsent = -999999999;

    // One detection of one channel. Sample fields are positions of the signal.
    struct BeatData {
        int fiducial = kAbsent;  // the detection's reference sample; after grouping the beat's
        int P = kAbsent;
        int Q = kAbsent;
        int R = kAbsent;
        int S = kAbsent;
        int T = kAbsent;
        int baseline = kAbsent;  // isoelectric sample before the QRS (reference of the QRS amplitude)
        short pPolarity = 0;     // +1 upright, -1 inverted, 0 none
        short qrsPolarity = 0;   // non-zero: a QRS was delineated in this lead
        short tPolarity = 0;

        static bool isPresent(int sample) { return sample > kAbsent; }
        // Every sample field but the fiducial absent, the polarities 0.
        void clear();
    };

    // The mean of the positive values among the last `size` values added.
    class TAverager {
    public:
        explicit TAverager(int size);
        // Returns the mean of the stored positive values from before value is
        // stored (0 when none), which also becomes the last mean.
        double add(double value);
        void reset();
        int countPositive() const;
        double getLastMean() const { return lastMean_; }

    private:
        std::vector<double> values_;
        int position_ = 0;
        double lastMean_ = 0.0;
    };

    // Kernel taps of the smoothing that judges a lead's signal level: 48 taps,
    // symmetric, gain 1.0 to 1.03 up to 5 Hz at 250 Hz, 40 dB down from 18 Hz.
    static constexpr int kSmoothingTaps = 48;
    static VectorPropio smoothingKernel();

    TOnlineQRSDetector();
    virtual ~TOnlineQRSDetector();
    TOnlineQRSDetector(const TOnlineQRSDetector&) = delete;
    TOnlineQRSDetector& operator=(const TOnlineQRSDetector&) = delete;

    // Not owned. While null, grouped candidates are neither measured, appended nor announced.
    void setBeatList(TBeatList* beatList) { beatList_ = beatList; }

    // Begins a run on signal (not owned): processing starts at the sample of
    // startTime; beats before startTime are dropped, and after endTime when
    // endTime is after startTime (else there is no end). Beat ids start at 0.
    // A subclass calls this first, then sets the delay and builds its state.
    virtual void start(TSignal* signal, double startTime, double endTime);
    // Frees the queued detections and the RR averager.
    virtual void stop();

    // One detection step over the samples from the current position up to
    // the signal's sample count minus the delay. Nothing before start.
    void process();

    double getCurrentTime() const;  // the position, seconds
    double getDelay() const;        // the samples kept unprocessed, seconds

    // Appends (an observer added twice is told twice).
    void addObserver(IOnlineQRSDetectorObserver* observer);
    // Removes every entry of observer.
    void removeObserver(IOnlineQRSDetectorObserver* observer);

protected:
    // Examines samples from..to-1 of one channel, writes the detections it
    // completes into out (room for the signal's block size) in time order
    // and returns how many. A detection may lie before `from`.
    virtual int detectChannel(int channel, int from, int to, std::span<BeatData> out) = 0;

    TSignal* getSignal() const { return signal_; }
    void setDelay(int samples) { delay_ = samples; }

private:
    void mergeDetections(const std::vector<int>& counts);
    void finishBeats(std::array<BeatData, TSignal::kMaxChannels>& records,
                     const std::array<bool, TSignal::kMaxChannels>& grouped);
    // Clears the records of channels whose trace is clipped or too low around
    // the beat's fiducial sample; returns which channels are good.
    std::array<bool, TSignal::kMaxChannels> checkLeadQuality(std::array<BeatData, TSignal::kMaxChannels>& records);
    // Whether the window smoothed by the detector's kernel (advanced by kernelHalf) spans at least limit from its
    // lowest to its highest element.
    bool smoothedSpanReaches(const VectorPropio& window, int kernelHalf, double limit) const;
    double detectionRatio(const std::array<BeatData, TSignal::kMaxChannels>& records,
                          const std::array<bool, TSignal::kMaxChannels>& good) const;
    // The beat of the records (steps that measure it), with its per-lead RR list.
    TBeat measureBeat(int fiducial, const std::array<BeatData, TSignal::kMaxChannels>& records,
                      const std::array<bool, TSignal::kMaxChannels>& grouped, std::vector<double>& leadRRs);
    void setBeatSpan(TBeat& beat, const std::array<BeatData, TSignal::kMaxChannels>& records) const;
    void updateMeanRR(TBeat& beat, double rr, bool accepted);
    // Gives the beat the next id, appends and announces it; a beat the list
    // refuses is traced only, and its id goes to the next beat.
    void emitBeat(TBeat& beat);
    double timeOf(int sample) const { return signal_->sampleToTime(sample); }

    TBeatList* beatList_ = nullptr;
    TSignal* signal_ = nullptr;
    int position_ = 0;
    int delay_ = 0;
    int beatCounter_ = 0;
    int waitCount_ = 0;
    double startTime_ = 0.0;
    double endTime_ = 0.0;
    std::array<std::deque<BeatData>, TSignal::kMaxChannels> queues_;
    std::optional<TBeat> lastBeat_;
    std::optional<TBeat> heldBeat_;
    std::unique_ptr<TAverager> rrAverager_;
    int lastAveragerUpdate_ = 0;
    ObserverList<IOnlineQRSDetectorObserver> observers_;
    // The output arrays of one process step, one block size per channel.
    std::vector<std::vector<BeatData>> detections_;
    VectorPropio smoothing_;
};
