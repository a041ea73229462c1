#pragma once
// The local date and time, behind a seam: the program reads the computer's
// clock, a test fixes the time so that what it records (a study's recording
// date-time) compares with golden files. The process-wide clock is the
// computer's until one is set.

#include <string>

struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The 14-digit "yyyymmddhhnnss" text of a study's date-times.
std::string dateTimeText(const LocalTime& time);

class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalTime localNow() const = 0;
};

class SystemLocalClock final : public LocalClock {
public:
    LocalTime localNow() const override;
};

// Shows the time it was set to until it is set again.
class SettableLocalClock final : public LocalClock {
public:
    explicit SettableLocalClock(const LocalTime& time) : time_(time) {}
    void set(const LocalTime& time) { time_ = time; }
    LocalTime localNow() const override { return time_; }

private:
    LocalTime time_;
};

// The process's clock: the computer's until another is set; nullptr sets the
// computer's back. The clock set must outlive its users.
const LocalClock& localClock();
void setLocalClock(const LocalClock* clock);
