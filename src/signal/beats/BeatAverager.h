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
// Re-averaging every admitted beat (about 57 at 170 bpm) on every lead at
// every addBeat costs about a millisecond per beat, so each lead keeps the sum
// of the samples of the admitted windows that are settled: those that lie
// below the signal's settled sample count and so read the same from then on.
// A window goes into the sums once, when it settles, and out when its beat
// ages out. The others, the newest beat or two whose windows still reach past
// the signal's end (where they read 0), are read again at every addBeat, in
// one read of their span. Every window is read again when the reference lead
// changes (every window moves and the admitted beats may change), and the
// sums are summed again from the windows that stay when at least as many
// settled windows age out as stay. Beats leave the average exactly when they
// age out, and the averages agree with re-averaging in the plain order of
// vector operations (extractBeat, scale, add) to rounding: the sums of 16-bit
// samples are exact and the window means are summed in the order of the beats.
// Once settled, a window must read the same until its beat ages out: a ring
// must keep at least the maximal age and a window behind the newest beat (the
// live chain's keeps 409.6 s).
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
    // The window around a beat's R wave, the R wave's place in it and the
    // segment of it, in seconds; lengths and positions are their truncated
    // products with the rate (table above).
    static constexpr double kWindowSec = 3.8;
    static constexpr double kPreFiducialSec = 1.8;
    static constexpr double kSegmentStartSec = 1.5;
    static constexpr double kSegmentSec = 0.8;
    static constexpr double kFiducialInSegmentSec = 0.3;

    // maximalAgeSec: a beat stays while it is less than this much older than
    // the newest beat (20 s in the live chain). Computes the lengths from the
    // signal's rate, then resets.
    TBeatAverager(TSignal* signal, TBeatList* beats, double maximalAgeSec);

    // No recent beats, no averaged beat, every lead's average window-length zeros.
    void reset();
    // Adds the beat to the recent beats, drops those that have aged out and
    // averages again; true when at least one beat is in the averages.
    bool addBeat(const TBeat& beat);

    // The lead's average (window length), valid until the next addBeat or
    // reset, and a copy of its segment (segment length, from trunc(1.5 × rate)).
    const VectorPropio& getAverage(int lead) const;
    VectorPropio getAverageSegment(int lead) const;
    // window-length samples of the lead from trunc((t - 1.8 s) × rate)
    // (positions outside the signal read 0), less their own mean. The beat
    // itself does not change the window: only t places it.
    VectorPropio extractBeat(const TBeat& beat, int lead, double t) const;

    int getSampleRate() const { return sampleRateHz_; }
    int getWindowLength() const { return windowLength_; }
    int getSegmentLength() const { return segmentLength_; }
    // The leads of the averaged signal.
    int getChannelCount() const { return channelCount_; }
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
    // Where a recent beat's window stands.
    enum class Window {
        refused,    // not admitted
        unsettled,  // reaches past what the signal has settled: read at every addBeat
        settling,   // the signal has just come to hold it: goes into the sums at this addBeat
        settled,    // in the sums, with its mean of each lead
    };

    struct RecentBeat {
        explicit RecentBeat(const TBeat& recentBeat) : beat(recentBeat) {}

        TBeat beat;
        Window window = Window::refused;
        int windowStart = 0;
        std::vector<double> leadMeans;  // once settling
    };
    // Settling or unsettled: read at this addBeat.
    static bool isFresh(const RecentBeat& recent)
    {
        return recent.window == Window::settling || recent.window == Window::unsettled;
    }

    bool isAgedOut(const RecentBeat& recent, const TBeat& newest) const;
    // Drops the beats that have aged out and puts their settled windows in
    // leavingStarts_, to be taken out of the sums; or, when at least as many
    // settled windows leave as stay, none, and returns false: the sums are
    // then summed again from those that stay.
    bool dropAgedOutBeats(const TBeat& newest);
    int chooseReferenceLead() const;
    bool isAdmitted(const TBeat& beat) const;
    // Refused, or unsettled with its window start under the reference lead.
    void admit(RecentBeat& recent) const;
    // Every recent beat admitted again, the sums empty, nothing leaving.
    void unsettleAll();
    // The unsettled windows that the signal now holds for good become settling.
    void markSettlingWindows();
    // The fresh windows are the newest few and overlap: one read of their
    // span serves them all, unless it would hold more than the windows
    // themselves; then each is read alone when it is needed.
    void spanFreshWindows();
    // The fresh window's samples of the lead, in freshSamples_ (read there
    // first unless spanned).
    const double* freshWindow(int lead, const RecentBeat& recent);
    // Takes the leaving windows out of the lead's sums, adds the settling
    // ones, and averages the lead from its sums and the unsettled windows.
    void updateLead(int lead);
    // trunc((t - 1.8 s) × rate), in extended precision.
    int windowStart(double t) const;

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
    std::deque<RecentBeat> recentBeats_;            // oldest first
    std::vector<int> windowStarts_;                 // of the averaged beats
    std::vector<std::vector<double>> settledSums_;  // per lead, of the settled windows' samples
    std::vector<int> leavingStarts_;                // settled windows of the beats that have just aged out
    bool freshSpanned_ = false;
    int freshSpanStart_ = 0;
    std::vector<double> freshSamples_;    // the span of the fresh windows, or one of them
    std::vector<double> leavingSamples_;  // one window
};
