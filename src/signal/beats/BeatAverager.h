#pragma once
// The averaged beat of every lead: a window of a few seconds around each
// recent regular beat's R wave, its own mean removed, averaged over the beats
// of the last maximal-age seconds. All leads are aligned on the R wave of one
// reference lead, the lead in which most recent beats show an upright R wave.
//
// A beat enters the average when, in the reference lead, it has an R wave time
// and an upright QRS (polarity 1), and its rhythm is regular:
// 0.2 s < RR < 2.0 s and 0.85 < RR / mean RR < 1.2 (every bound strict; the
// ratio counts as 0 unless both intervals are above 0).
//
// Lengths are truncated products of the signal's rate with extended precision:
//   rate   window  segment  pre-fiducial  fiducial index
//   1000   3799    800      1800          299
//    500   1899    400       900          149
//    250    949    200       450           74
// The R wave sits at about the pre-fiducial length of a window. The segment of
// getAverageSegment starts trunc(1.5 × rate) into the window, so it covers
// 0.3 s before and 0.5 s after the R wave at every rate, with the R wave at
// about the fiducial index.
//
// Every addBeat re-reads and re-averages every admitted beat (about 57 at
// 170 bpm) on every lead, so beats leave the average exactly when they age
// out. The sums run lead by lead with each lead read once over the span of
// its windows and each window mean taken in partial sums: the averages agree
// with the plain order of vector operations (extractBeat, scale, add) to
// rounding.
//
// Nothing here throws; an average that no beat has reached is all zeros. The
// signal and the list are not owned and must outlive the averager. Lead
// indices lie in [0, the signal's channel count) (asserted). Main thread only.

#include <deque>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/core/VectorPropio.h"

class TBeatList;
class TSignal;

class TBeatAverager {
public:
    // maximalAgeSec: a beat stays while it is less than this much older than
    // the newest beat (20 s in the live chain). Computes the lengths from the
    // signal's rate, then resets.
    TBeatAverager(TSignal* signal, TBeatList* beats, double maximalAgeSec);

    // No recent beats, no averaged beat, every lead's average window-length zeros.
    void reset();
    // Adds the beat to the recent beats, drops those that have aged out and
    // averages again; true when at least one beat is in the averages.
    bool addBeat(const TBeat& beat);

    // Copies of the lead's average (window length) and of its segment
    // (segment length, from trunc(1.5 × rate)).
    VectorPropio getAverage(int lead) const;
    VectorPropio getAverageSegment(int lead) const;
    // window-length samples of the lead from trunc((t - 1.8 s) × rate)
    // (positions outside the signal read 0), less their own mean. The beat
    // itself does not change the window: only t places it.
    VectorPropio extractBeat(const TBeat& beat, int lead, double t) const;

    int getSampleRate() const { return sampleRateHz_; }
    int getWindowLength() const { return windowLength_; }
    int getSegmentLength() const { return segmentLength_; }
    // Index of the R wave in a window.
    int getPreFiducialLength() const { return preFiducialLength_; }
    // Index of the R wave in a segment.
    int getFiducialIndex() const { return fiducialIndex_; }
    int getReferenceLead() const { return referenceLead_; }
    int getAveragedBeatCount() const { return averagedBeatCount_; }
    // Where the windows of the averaged beats start in the signal, in the
    // order of the recent beats: window index i of the averages stands for
    // position start + i of each.
    const std::vector<int>& getWindowStarts() const { return windowStarts_; }

private:
    // Averages the recent beats again; true when one was admitted.
    bool recompute();
    int chooseReferenceLead() const;
    bool isAdmitted(const TBeat& beat) const;
    // trunc((t - 1.8 s) × rate), in extended precision.
    int windowStart(double t) const;
    // Adds weight × (the window less its mean) to the average.
    void addWindow(double* __restrict average, const double* __restrict window, double weight) const;

    double maximalAgeSec_;
    TSignal* signal_;
    TBeatList* beats_;
    int sampleRateHz_;
    int channelCount_;
    int windowLength_;
    int segmentLength_;
    int preFiducialLength_;
    int fiducialIndex_;
    int segmentStart_;
    int referenceLead_ = 0;
    int averagedBeatCount_ = 0;
    std::vector<VectorPropio> averages_;
    std::deque<TBeat> recentBeats_;  // oldest first
    std::vector<int> windowStarts_;  // of the averaged beats
    std::vector<double> scratch_;    // samples read by recompute
};
