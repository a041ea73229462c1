#pragma once
// What the trace log needs of the clock and the file system's times. The
// system clock serves the program; tests set the day and age files freely.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/LocalClock.h"

// File times are 100-nanosecond units since 1 January 1601, UTC.
constexpr std::int64_t kFileTimeUnitsPerSecond = 10'000'000;
constexpr std::int64_t kFileTimeUnixEpoch = 116'444'736'000'000'000;  // 1970-01-01 as a file time

// A file time worked out in 128 bits, saturated to what a file time holds: it never wraps.
constexpr std::int64_t saturatedFileTime(__int128 time)
{
    if (time < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
    if (time > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(time);
}

class TrazaClock {
public:
    virtual ~TrazaClock() = default;
    virtual LocalTime localNow() const = 0;
    virtual std::int64_t utcNowFileTime() const = 0;
    // Milliseconds of a clock that never goes back, for retry pacing.
    virtual std::int64_t steadyMilliseconds() const = 0;
    // When the file came to be; nullopt when it cannot be read.
    virtual std::optional<std::int64_t> fileCreationTime(const std::string& path) const = 0;
};

class SystemTrazaClock : public TrazaClock {
public:
    LocalTime localNow() const override;
    std::int64_t utcNowFileTime() const override;
    std::int64_t steadyMilliseconds() const override;
    // The earlier of the birth time (where the file system records it) and the
    // modification time: a file restored with its old times ages as it should.
    std::optional<std::int64_t> fileCreationTime(const std::string& path) const override;
};
