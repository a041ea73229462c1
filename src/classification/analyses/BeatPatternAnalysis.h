#pragma once
// The common machine of the bigeminy and trigeminy analyses: it follows the
// beats through a pattern of normal and ventricular beats, one state per
// place in the pattern, and records an episode when an established pattern
// breaks. Beat categories come from the class's basic type: 0 normal, 1
// ventricular, anything else (other basic types, unlabelled classes, codes
// without a class, unclassified beats) other.
//
// An episode starts at the time minus a whole number of durations of the last
// beat processed in the pattern's start state (its first ventricular beat)
// and ends at the time of the last beat processed in its end state. It is
// recorded in "<prefix>_EVENTS" as (start, end - start, 0), counted in
// "<prefix>_COUNT" and in the hour of its start in "<prefix>_COUNT_PER_HOUR".
// No duration threshold: the beats alone establish it. finish breaks a
// pattern still established after the last beat as a beat of category other
// at the last beat's time would.

#include <array>
#include <span>

#include "classification/analyses/ErgoAnalysis.h"

class TBeatPatternAnalysis : public TErgoAnalysis {
public:
    enum Category { normal, ventricular, other };
    static constexpr int noCategory = -1;

    struct Pattern {
        // The next state by state and category.
        std::span<const std::array<int, 3>> transitions;
        // Per state: the category that keeps an established pattern going;
        // noCategory where the pattern is not established.
        std::span<const int> continuing;
        int startState;
        double startDurations;
        int endState;
    };

    void reset() override;
    void processBeat(const TBeat& beat) override;
    void finish() override;

protected:
    // The pattern's tables must outlive the analysis.
    TBeatPatternAnalysis(const Pattern& pattern, const char* keyPrefix, const char* countName,
                         const char* countPerHourName, const char* eventsName);

private:
    void advance(int category, double timeSec, double durationSec);
    Category categoryOf(const TBeat& beat) const;

    Pattern pattern_;
    EpisodeResults episodes_;

    int state_ = 0;
    double episodeStartSec_ = 0.0;
    double episodeEndSec_ = 0.0;
    double lastBeatSec_ = 0.0;
};
