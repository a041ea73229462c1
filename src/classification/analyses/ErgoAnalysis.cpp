/*
 * Holds the results of an analysis in a map by key and gives derived analyses the shared means to
 * fill them. addResult hands ownership to the map and returns a plain pointer, through which
 * EpisodeResults later counts episodes, groups them by hour and lists them. The classification
 * kept by start serves basicTypeOf, which turns a beat's class code into a type.
 */
#include "classification/analyses/ErgoAnalysis.h"

#include <cassert>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "signal/beats/Beat.h"

namespace {

constexpr double hourSec = 3600.0;
constexpr unsigned hoursPerDay = 24;

}  // namespace

TErgoAnalysis::~TErgoAnalysis() = default;

void TErgoAnalysis::start(TBeatClassification* classification)
{
    classification_ = classification;
    reset();
}

TResult* TErgoAnalysis::getResult(const char* key) const
{
    // find builds a std::string from the key, which must not be done from null.
    if (key == nullptr) return nullptr;
    const auto entry = results_.find(key);
    return entry != results_.end() ? entry->second.get() : nullptr;
}

void TErgoAnalysis::EpisodeResults::reset()
{
    count->setValue(0.0);
    resetPerHour(*countPerHour);
    events->clear();
}

void TErgoAnalysis::EpisodeResults::record(double hourTimeSec, double startSec, double durationSec, double value)
{
    count->setValue(count->getValue() + 1.0);
    countPerHour->add(hourTimeSec, 1.0);
    appendEvent(*events, startSec, durationSec, value);
}

TErgoAnalysis::EpisodeResults TErgoAnalysis::addEpisodeResults(const std::string& keyPrefix, const char* countName,
                                                               const char* countPerHourName, const char* eventsName)
{
    // These pointers do not own anything: the results stay in results_, so the struct can be
    // copied freely while the analysis lives.
    return {addResult<TValue>((keyPrefix + "_COUNT").c_str(), countName),
            addResult<TCountGroupTrend>((keyPrefix + "_COUNT_PER_HOUR").c_str(), countPerHourName),
            addResult<TEventList>((keyPrefix + "_EVENTS").c_str(), eventsName)};
}

void TErgoAnalysis::resetPerHour(TGroupTrend& trend)
{
    trend.init(hourSec, hoursPerDay);
}

void TErgoAnalysis::appendEvent(TEventList& events, double startSec, double durationSec, double value)
{
    TEvent event(events.getTag(), events.getName());
    event.set(startSec, durationSec, value);
    events.addEvent(event);
}

int TErgoAnalysis::basicTypeOf(const TBeat& beat) const
{
    const int code = beat.getClassId();
    if (code <= 0 || classification_ == nullptr) return -1;
    const TBeatClass* beatClass = classification_->getClass(code);
    return beatClass != nullptr ? beatClass->getBasicType() : -1;
}

void TErgoAnalysis::registerResult(const char* key, std::unique_ptr<TResult> result)
{
    // emplace stays outside the assert so that it also runs when NDEBUG removes the check.
    [[maybe_unused]] const bool added = results_.emplace(key, std::move(result)).second;
    assert(added);
}
