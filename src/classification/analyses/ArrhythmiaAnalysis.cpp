/*
 * Finds stretches of beats whose heart rate lies beyond the bradycardia or tachycardia limit and
 * records those that last long enough. Each beat goes through advance, which extends, ends or
 * starts an episode; at most one is open at a time, held in state_. Call reset before the first
 * beat and finish after the last.
 */
#include "classification/analyses/ArrhythmiaAnalysis.h"

#include "signal/beats/Beat.h"

namespace {

constexpr double shortestEpisodeSec = 5.0;

}  // namespace

TArrhythmiaAnalysis::TArrhythmiaAnalysis(int bradycardiaLimit, int tachycardiaLimit)
    : bradycardiaLimit_(bradycardiaLimit), tachycardiaLimit_(tachycardiaLimit)
{
    // Index 0 is bradycardia and 1 tachycardia; endEpisode picks by the same order.
    kinds_[0].events = addResult<TEventList>("BRADY_EVENTS", "Eventos de bradicardia");
    kinds_[1].events = addResult<TEventList>("TACHY_EVENTS", "Eventos de taquicardia");
    kinds_[0].countPerHour = addResult<TCountGroupTrend>("BRADY_COUNT_PER_HOUR", "Cantidad de bradicardias por hora");
    kinds_[1].countPerHour = addResult<TCountGroupTrend>("TACHY_COUNT_PER_HOUR", "Cantidad de taquicardias por hora");
    kinds_[0].beatCountPerHour =
        addResult<TSumGroupTrend>("BRADY_BEAT_COUNT_PER_HOUR", "Cantidad de latidos de bradicardia por hora");
    kinds_[1].beatCountPerHour =
        addResult<TSumGroupTrend>("TACHY_BEAT_COUNT_PER_HOUR", "Cantidad de latidos de taquicardia por hora");
}

void TArrhythmiaAnalysis::reset()
{
    for (EpisodeKind& kind : kinds_) {
        kind.events->clear();
        resetPerHour(*kind.countPerHour);
        resetPerHour(*kind.beatCountPerHour);
    }
    episodeBeats_ = 0;
    episodeStartSec_ = 0.0;
    state_ = none;
    lastBeatSec_ = 0.0;
}

void TArrhythmiaAnalysis::processBeat(const TBeat& beat)
{
    lastBeatSec_ = beat.getTime();
    advance(beat.getBeatValue(TBeat::heartRateValue), lastBeatSec_);
}

void TArrhythmiaAnalysis::finish()
{
    // A rate of 0 is inside neither kind, so this ends an open episode and starts none.
    advance(0.0, lastBeatSec_);
}

void TArrhythmiaAnalysis::advance(double heartRateBpm, double timeSec)
{
    if (state_ != none) {
        if (isInside(state_, heartRateBpm)) {
            ++episodeBeats_;
            return;
        }
        // No return here: the beat that ends one episode may start one of the other kind.
        endEpisode(timeSec);
    }
    if (isInside(tachycardia, heartRateBpm)) {
        state_ = tachycardia;
    } else if (isInside(bradycardia, heartRateBpm)) {
        state_ = bradycardia;
    } else {
        return;
    }
    episodeBeats_ = 1;
    episodeStartSec_ = timeSec;
}

bool TArrhythmiaAnalysis::isInside(State state, double heartRateBpm) const
{
    // Without this test a rate of 0 would pass as bradycardia, and finish could not end such an
    // episode.
    if (heartRateBpm <= 0.0) return false;
    return state == tachycardia ? heartRateBpm > tachycardiaLimit_ : heartRateBpm < bradycardiaLimit_;
}

void TArrhythmiaAnalysis::endEpisode(double timeSec)
{
    const double durationSec = timeSec - episodeStartSec_;
    // An episode from 10 s to 14 s lasts 4 s and is dropped; one ending at exactly 15 s is kept.
    if (durationSec >= shortestEpisodeSec) {
        const EpisodeKind& kind = kinds_[state_ == bradycardia ? 0 : 1];
        appendEvent(*kind.events, episodeStartSec_, durationSec, episodeBeats_);
        // Both hourly trends use the time the episode ends, while the event carries its start.
        kind.countPerHour->add(timeSec, 1.0);
        kind.beatCountPerHour->add(timeSec, episodeBeats_);
    }
    state_ = none;
    episodeBeats_ = 0;
}
