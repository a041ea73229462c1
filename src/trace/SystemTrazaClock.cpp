/*
 * Answers the trace's time questions from the system clocks and from file metadata, with UTC and
 * file times brought to one scale by toFileTime so that they can be compared.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <chrono>
#include <ctime>

#include "trace/TrazaClock.h"

namespace {

// Saturating: some file systems (tmpfs, btrfs) keep times far past what a file time can hold.
std::int64_t toFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    // The sum is made in 128 bits so that it cannot overflow before it is saturated. A unit is 100
    // ns: 500,000,000 ns add 5,000,000 units.
    return saturatedFileTime(static_cast<__int128>(kFileTimeUnixEpoch) +
                             static_cast<__int128>(seconds) * kFileTimeUnitsPerSecond + nanoseconds / 100);
}

}  // namespace

LocalTime SystemTrazaClock::localNow() const
{
    return SystemLocalClock().localNow();
}

std::int64_t SystemTrazaClock::utcNowFileTime() const
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return toFileTime(now.tv_sec, now.tv_nsec);
}

std::int64_t SystemTrazaClock::steadyMilliseconds() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<std::int64_t> SystemTrazaClock::fileCreationTime(const std::string& path) const
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &info) != 0)
        return std::nullopt;
    std::int64_t created = toFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    // The mask bit is set only where a birth time is available; otherwise the modification time
    // stands alone.
    if (info.stx_mask & STATX_BTIME)
        created = std::min(created, toFileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec));
    return created;
}
