#pragma once
// The episodes one analysis found, as a result of the study's family: events
// held by value in the order they were appended. An analysis gives every event
// it appends the tag and the name of its list.

#include <vector>

#include "signal/results/Event.h"
#include "signal/results/Result.h"

class TEventList : public TResult {
public:
    // Empty after construction.
    TEventList(int tag, const char* name) : TResult(tag, kEventListKind, name) {}

    int getCount() const { return static_cast<int>(events_.size()); }
    // The i-th event in order of appending; null when i is outside 0..count - 1.
    // The pointer is valid until the next addEvent or clear.
    TEvent* getEvent(int i);
    const TEvent* getEvent(int i) const;
    // Appends a copy (same tag, name and numbers).
    void addEvent(const TEvent& event) { events_.push_back(event); }
    void clear() { events_.clear(); }

private:
    std::vector<TEvent> events_;
};
