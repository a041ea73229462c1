#pragma once
// One named arrhythmia analysis of a classified recording. Its results are
// created and registered under their keys when the analysis is built and live
// as long as it does, so a pointer from getResult stays valid across runs.
// A run is start (which resets every result and all run state), then
// processBeat once per beat in time order, then finish.
//
// Key conventions: a key ending in "_COUNT" is a TValue, raised by 1.0 per
// item; one ending in "_COUNT_PER_HOUR" a group trend of 24 groups of 3600 s
// taking each item at a time in seconds from the start of the recording; one
// ending in "_EVENTS" a TEventList with one event per episode (start and
// duration in seconds). Keys are case-sensitive.
//
// finish closes an episode still open after the last beat, as if one more
// beat that matches nothing (of no counted type, heart rate 0) had come at
// the last beat's time; it does nothing when no beat was processed.
//
// Nothing here throws beyond allocation. Main thread only; one run at a time.

#include <map>
#include <memory>
#include <string>

#include "classification/analyses/EventList.h"
#include "signal/results/CountGroupTrend.h"
#include "signal/results/Value.h"

class TBeat;
class TBeatClassification;
class TGroupTrend;

class TErgoAnalysis {
public:
    virtual ~TErgoAnalysis();
    TErgoAnalysis(const TErgoAnalysis&) = delete;
    TErgoAnalysis& operator=(const TErgoAnalysis&) = delete;

    // Keeps the classification (not owned) to look beat classes up in, then resets.
    void start(TBeatClassification* classification);
    virtual void reset() = 0;
    virtual void processBeat(const TBeat& beat) = 0;
    virtual void finish() = 0;

    // The result registered under the key, or null (a null key included).
    TResult* getResult(const char* key) const;

protected:
    // Count, per-hour count and event list of one kind of episode, under the
    // keys <prefix>_COUNT, <prefix>_COUNT_PER_HOUR and <prefix>_EVENTS.
    struct EpisodeResults {
        TValue* count;
        TCountGroupTrend* countPerHour;
        TEventList* events;

        void reset();
        // Counts one episode in the hour of hourTimeSec and lists it.
        void record(double hourTimeSec, double startSec, double durationSec, double value);
    };

    TErgoAnalysis() = default;

    // Creates a result of tag 0 with the name and registers it under the key,
    // which must not be registered yet.
    template <class R>
    R* addResult(const char* key, const char* name)
    {
        auto result = std::make_unique<R>(0, name);
        R* typed = result.get();
        registerResult(key, std::move(result));
        return typed;
    }
    EpisodeResults addEpisodeResults(const std::string& keyPrefix, const char* countName, const char* countPerHourName,
                                     const char* eventsName);

    // 24 groups of 3600 s, all 0.
    static void resetPerHour(TGroupTrend& trend);
    // Appends an event with the list's tag and name.
    static void appendEvent(TEventList& events, double startSec, double durationSec, double value);

    // The basic type of the beat's class; -1 for an unclassified or discarded
    // beat, a code without a class, an unlabelled class and before start.
    int basicTypeOf(const TBeat& beat) const;

private:
    void registerResult(const char* key, std::unique_ptr<TResult> result);

    TBeatClassification* classification_ = nullptr;
    std::map<std::string, std::unique_ptr<TResult>> results_;
};
