#include <fcntl.h>
#include <sys/stat.h>
#include <chrono>
#include <ctime>

#include "trace/TrazaClock.h"

namespace {

// Saturating: some file systems (tmpfs, btrfs) keep times far past what a file time can hold.
std::int64_t toFileTime(std::int64_t seconds, std::int64_t nanoseconds)
{
    return saturatedFileTime(static_cast<__int128>(kFileTimeUnixEpoch) +
                             static_cast<__int128>(seconds) * kFileTimeUnitsPerSecond + nanoseconds / 100);
}

}  // namespace

LocalTime SystemTrazaClock::localNow() const
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local {};
    ::localtime_r(&now.tv_sec, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = static_cast<int>(now.tv_nsec / 1'000'000);
    return t;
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
    if (info.stx_mask & STATX_BTIME)
        created = std::min(created, toFileTime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec));
    return created;
}
