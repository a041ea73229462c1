#pragma once
// A result that marks one episode of a recording: when it starts (seconds
// from the start of the recording), how long it lasts (seconds) and a value
// in the unit of whoever made it. Events are copied by value into event lists.

#include "signal/results/Result.h"

class TEvent : public TResult {
public:
    // All three numbers are 0 after construction.
    TEvent(int tag, const char* name) : TResult(tag, kEventKind, name) {}

    double getTimestamp() const { return timestamp_; }
    double getDuration() const { return duration_; }
    double getValue() const { return value_; }
    void set(double timestamp, double duration, double value)
    {
        timestamp_ = timestamp;
        duration_ = duration;
        value_ = value;
    }

private:
    double timestamp_ = 0.0;
    double duration_ = 0.0;
    double value_ = 0.0;
};
