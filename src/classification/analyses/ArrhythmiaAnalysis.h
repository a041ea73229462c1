#pragma once
// Finds the episodes of bradycardia and tachycardia: runs of consecutive
// beats whose heart rate (beat value 2, bpm) lies strictly between 0 and the
// bradycardia limit, or strictly above the tachycardia limit. The first beat
// that does not continue an episode ends it (and may start one of the other
// kind); the episode is recorded when it lasted at least 5 s from its first
// beat's time to the ending beat's time. A beat of heart rate 0 or less ends
// any episode and starts none; when an episode starts, tachycardia is tested
// first. finish ends an episode still open at the last beat's time. Beat
// classes are not used.
//
// Results (tag 0, key: Spanish name); events are (start, duration, beats),
// and the per-hour trends take each recorded episode in the hour of the beat
// that ended it:
//   "BRADY_EVENTS": "Eventos de bradicardia"
//   "TACHY_EVENTS": "Eventos de taquicardia"
//   "BRADY_COUNT_PER_HOUR": "Cantidad de bradicardias por hora"
//   "TACHY_COUNT_PER_HOUR": "Cantidad de taquicardias por hora"
//   "BRADY_BEAT_COUNT_PER_HOUR" (sums beats): "Cantidad de latidos de bradicardia por hora"
//   "TACHY_BEAT_COUNT_PER_HOUR" (sums beats): "Cantidad de latidos de taquicardia por hora"

#include <array>

#include "classification/analyses/ErgoAnalysis.h"
#include "signal/results/SumGroupTrend.h"

class TArrhythmiaAnalysis : public TErgoAnalysis {
public:
    // Limits in beats per minute, given back unchanged by the getters.
    TArrhythmiaAnalysis(int bradycardiaLimit, int tachycardiaLimit);

    int getBradycardiaLimit() const { return bradycardiaLimit_; }
    int getTachycardiaLimit() const { return tachycardiaLimit_; }

    void reset() override;
    void processBeat(const TBeat& beat) override;
    void finish() override;

private:
    enum State { none, bradycardia, tachycardia };

    struct EpisodeKind {
        TEventList* events;
        TCountGroupTrend* countPerHour;
        TSumGroupTrend* beatCountPerHour;
    };

    void advance(double heartRateBpm, double timeSec);
    // Whether a beat of this rate continues (or starts) an episode of the state's kind.
    bool isInside(State state, double heartRateBpm) const;
    void endEpisode(double timeSec);

    int bradycardiaLimit_;
    int tachycardiaLimit_;
    std::array<EpisodeKind, 2> kinds_;  // bradycardia, tachycardia

    int episodeBeats_ = 0;
    double episodeStartSec_ = 0.0;
    State state_ = none;
    double lastBeatSec_ = 0.0;
};
