/*
 * Runs the real clock against the real file system and the system time. The files get chosen
 * modification times through utimensat, and the clock's answer is compared with the same moment
 * worked out in file time: seconds times kFileTimeUnitsPerSecond, shifted by kFileTimeUnixEpoch.
 * The last test holds the two readings of the present against the system's own.
 */
#include "trace/TrazaClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempFolder.h"

namespace system_traza_clock_test {

namespace {

TEST(SystemTrazaClockTest, AFileWithAnOldModificationTimeCountsAsCreatedThen)
{
    TempFolder temp;
    const std::string path = temp.file("restaurado.txt");
    std::ofstream(path) << "x";
    // A file restored from a backup: born today, modified in 2001.
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    // This sets the access and modification times only. The birth time stays at today, so the
    // expected 2001 can come only from the modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const SystemTrazaClock clock;
    const auto created = clock.fileCreationTime(path);
    ASSERT_TRUE(created);
    EXPECT_EQ(*created, kFileTimeUnixEpoch + 1'000'000'000LL * kFileTimeUnitsPerSecond);
    EXPECT_FALSE(clock.fileCreationTime(temp.file("no-existe")));
}

TEST(SystemTrazaClockTest, TimesBeyondWhatAFileTimeHoldsSaturate)
{
    // tmpfs keeps any 64-bit second; ext4 clamps to 1901..2446, where nothing overflows.
    const std::string path = "/dev/shm/ostreline-traza-" + std::to_string(::getpid()) + ".txt";
    if (!std::ofstream(path)) GTEST_SKIP() << "no /dev/shm";
    const SystemTrazaClock clock;
    // An hour of margin, so that the time the test itself takes cannot matter.
    const std::int64_t anHourAgo = clock.utcNowFileTime() - 3600 * kFileTimeUnitsPerSecond;
    // These fit in 64 bits as seconds but no longer once multiplied into file time units, so the
    // result has to stop at the limit instead of wrapping.
    const std::int64_t farPast[] = {-1'000'000'000'000'000, std::numeric_limits<std::int64_t>::min() / 2};
    const std::int64_t farFuture[] = {1'000'000'000'000'000, std::numeric_limits<std::int64_t>::max() / 2};
    // Reads the time back after setting it and gives nothing when the file system kept another
    // one. The loops below then skip that value.
    const auto creationWhenModified = [&](std::int64_t seconds) -> std::optional<std::int64_t> {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        struct stat info {};
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0 || ::stat(path.c_str(), &info) != 0 ||
            info.st_mtim.tv_sec != seconds)
            return std::nullopt;  // the file system clamps the time
        return clock.fileCreationTime(path);
    };
    for (const std::int64_t seconds : farPast) {
        if (const auto created = creationWhenModified(seconds)) {
            EXPECT_EQ(*created, std::numeric_limits<std::int64_t>::min()) << seconds;
        }
    }
    // Born now (where birth times are kept) or in the far future: never old enough to delete.
    for (const std::int64_t seconds : farFuture) {
        if (const auto created = creationWhenModified(seconds)) {
            EXPECT_GE(*created, anHourAgo) << seconds;
        }
    }
    ::unlink(path.c_str());
}

TEST(SystemTrazaClockTest, NowAgreesBetweenLocalAndFileTime)
{
    const SystemTrazaClock clock;
    const std::int64_t unixSeconds = (clock.utcNowFileTime() - kFileTimeUnixEpoch) / kFileTimeUnitsPerSecond;
    const std::time_t now = std::time(nullptr);
    // The clock and the system are read one after the other and fractions are cut off, so two
    // seconds of difference are allowed.
    EXPECT_LE(std::llabs(unixSeconds - now), 2);
    const LocalTime local = clock.localNow();
    EXPECT_GE(local.year, 2024);
    EXPECT_TRUE(local.millisecond >= 0 && local.millisecond < 1000);
}

}  // namespace

}  // namespace system_traza_clock_test
