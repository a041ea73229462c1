#include "trace/TrazaClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

#include "support/TempFolder.h"

namespace {

TEST(SystemTrazaClockTest, AFileWithAnOldModificationTimeCountsAsCreatedThen)
{
    TempFolder temp;
    const std::string path = temp.file("restaurado.txt");
    std::ofstream(path) << "x";
    // A file restored from a backup: born today, modified in 2001.
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    const SystemTrazaClock clock;
    const auto created = clock.fileCreationTime(path);
    ASSERT_TRUE(created);
    EXPECT_EQ(*created, kFileTimeUnixEpoch + 1'000'000'000LL * kFileTimeUnitsPerSecond);
    EXPECT_FALSE(clock.fileCreationTime(temp.file("no-existe")));
}

TEST(SystemTrazaClockTest, NowAgreesBetweenLocalAndFileTime)
{
    const SystemTrazaClock clock;
    const std::int64_t unixSeconds = (clock.utcNowFileTime() - kFileTimeUnixEpoch) / kFileTimeUnitsPerSecond;
    const std::time_t now = std::time(nullptr);
    EXPECT_LE(std::llabs(unixSeconds - now), 2);
    const LocalTime local = clock.localNow();
    EXPECT_GE(local.year, 2024);
    EXPECT_TRUE(local.millisecond >= 0 && local.millisecond < 1000);
}

}  // namespace
