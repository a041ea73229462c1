#pragma once
// The clock a paced replay keeps its deadlines by: the steady clock in a run,
// a clock a test moves by hand in tests.

#include <chrono>

class ReplayClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ReplayClock() = default;
    virtual TimePoint now() const = 0;
    // Returns at the deadline or later; at once when it has passed.
    virtual void sleepUntil(TimePoint deadline) = 0;
};

class SteadyReplayClock final : public ReplayClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepUntil(TimePoint deadline) override;
};
