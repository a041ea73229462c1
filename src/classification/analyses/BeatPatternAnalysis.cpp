/*
 * Steps a table-driven state machine once per beat and records an episode when an established
 * pattern breaks. processBeat turns the beat into a category, and advance judges it against the
 * state left by the earlier beats before moving on to the next one.
 */
#include "classification/analyses/BeatPatternAnalysis.h"

#include "signal/beats/Beat.h"

TBeatPatternAnalysis::TBeatPatternAnalysis(const Pattern& pattern, const char* keyPrefix, const char* countName,
                                           const char* countPerHourName, const char* eventsName)
    : pattern_(pattern), episodes_(addEpisodeResults(keyPrefix, countName, countPerHourName, eventsName))
{
}

void TBeatPatternAnalysis::reset()
{
    episodes_.reset();
    state_ = 0;
    episodeStartSec_ = 0.0;
    episodeEndSec_ = 0.0;
    lastBeatSec_ = 0.0;
}

void TBeatPatternAnalysis::processBeat(const TBeat& beat)
{
    lastBeatSec_ = beat.getTime();
    advance(categoryOf(beat), lastBeatSec_, beat.getDuration());
}

void TBeatPatternAnalysis::finish()
{
    if (pattern_.continuing[static_cast<std::size_t>(state_)] != noCategory) advance(other, lastBeatSec_, 0.0);
}

void TBeatPatternAnalysis::advance(int category, double timeSec, double durationSec)
{
    const auto state = static_cast<std::size_t>(state_);
    if (state_ == pattern_.startState) {
        // Rewritten by each beat that meets the start state, so the last one counts: with
        // startDurations 1, a beat at 10.0 s lasting 0.8 s gives 9.2.
        episodeStartSec_ = timeSec - pattern_.startDurations * durationSec;
    } else if (state_ == pattern_.endState) {
        episodeEndSec_ = timeSec;
    }
    const int continuing = pattern_.continuing[state];
    // The end mark above must be set first, because a beat that breaks the pattern in the end
    // state supplies the end itself.
    if (continuing != noCategory && category != continuing)
        episodes_.record(episodeStartSec_, episodeStartSec_, episodeEndSec_ - episodeStartSec_, 0.0);
    state_ = pattern_.transitions[state][static_cast<std::size_t>(category)];
}

TBeatPatternAnalysis::Category TBeatPatternAnalysis::categoryOf(const TBeat& beat) const
{
    switch (basicTypeOf(beat)) {
        case 0:
            return normal;
        case 1:
            return ventricular;
        default:
            return other;
    }
}
