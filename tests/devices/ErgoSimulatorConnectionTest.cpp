/*
 * Checks a connection that replays a recorded byte file as if it were a live device. The tests
 * write small files into a temporary folder, open a connection on them and compare the bytes read,
 * looping back to a given offset, with a sequence worked out by hand. Opening comes before reading
 * or writing, and a file that cannot be looped is refused at that point. The pacing tests hand the
 * connection a clock they move themselves, so ten minutes of replay need no real waiting and the
 * elapsed time can be checked exactly.
 */
#include "devices/ErgoSimulatorConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace ergo_simulator_connection_test {

namespace {

using namespace std::chrono_literals;

class ErgoSimulatorConnectionTest : public ::testing::Test {
protected:
    // Each call takes a new number for its file name, so one test can hold several recordings at
    // once. The temporary stream is destroyed at the end of its statement, which flushes and
    // closes the file before a connection opens it.
    std::string fileWith(const std::string& bytes)
    {
        const std::string path = folder_.file("stream" + std::to_string(files_++) + ".bin");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::vector<int> readBytes(ErgoSimulatorConnection& connection, int n)
    {
        // The 0xEE filling makes a byte that the read counted but did not write show up in the
        // comparison.
        std::vector<unsigned char> buffer(static_cast<std::size_t>(n), 0xEE);
        int count = -1;
        EXPECT_EQ(connection.read(buffer.data(), n, &count), 0);
        EXPECT_EQ(count, n);
        return {buffer.begin(), buffer.end()};
    }

    TempFolder folder_;
    int files_ = 0;
};

TEST_F(ErgoSimulatorConnectionTest, ReplaysTheFileAndLoopsToTheOffset)
{
    // The explicit length 5 is needed because the data begins with a zero byte, at which a plain C
    // string would end. With offset 1 that byte is played once and each later pass starts at 1.
    ErgoSimulatorConnection connection(fileWith(std::string("\x00\x01\x02\x03\x04", 5)), 1);
    connection.setPace(0);
    ASSERT_EQ(connection.open(), 0);
    EXPECT_EQ(readBytes(connection, 12), (std::vector<int>{0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3}));
    // The first 12 bytes were 5 + 4 + 3, so this read resumes inside a pass, at 4: the position
    // carries over between calls.
    EXPECT_EQ(readBytes(connection, 12), (std::vector<int>{4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3}));
    int count = -1;
    // A read of zero bytes succeeds even with a null buffer and leaves the position alone, so the
    // next byte is still 4.
    EXPECT_EQ(connection.read(nullptr, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(readBytes(connection, 1), std::vector<int>{4});
}

// A recording cut short mid-frame loops back after its last whole frame, in step.
TEST_F(ErgoSimulatorConnectionTest, PlaysWholeFramesOnly)
{
    // After the one-byte offset come 7 bytes: two whole frames of 3, and a 'g' that is never
    // played. The 13 bytes read are 1 + 6 + 6.
    ErgoSimulatorConnection connection(fileWith("Eabcdefg"), 1, 3);
    connection.setPace(0);
    ASSERT_EQ(connection.open(), 0);
    EXPECT_EQ(readBytes(connection, 13),
              (std::vector<int>{'E', 'a', 'b', 'c', 'd', 'e', 'f', 'a', 'b', 'c', 'd', 'e', 'f'}));
    // Only 2 bytes follow the offset, less than one frame of 3, so there is nothing to loop over.
    ErgoSimulatorConnection noWholeFrame(fileWith("Eab"), 1, 3);
    EXPECT_EQ(noWholeFrame.open(), -1);
}

TEST_F(ErgoSimulatorConnectionTest, SwallowsWhatIsWritten)
{
    ErgoSimulatorConnection connection(fileWith("ab"), 1);
    ASSERT_EQ(connection.open(), 0);
    int written = -1;
    EXPECT_EQ(connection.write("xyz", 3, &written), 0);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(connection.purgeInput(), 0);
    EXPECT_EQ(connection.purgeOutput(), 0);
    // Neither the write nor the purges move the replay: it still begins at the file's first byte.
    EXPECT_EQ(readBytes(connection, 3), (std::vector<int>{'a', 'b', 'b'}));
}

TEST_F(ErgoSimulatorConnectionTest, FailsBeforeOpenAndAfterClose)
{
    ErgoSimulatorConnection connection(fileWith("abc"), 1);
    char byte = 0;
    int count = 0;
    EXPECT_EQ(connection.read(&byte, 1, &count), -1);
    EXPECT_EQ(connection.write(&byte, 1, &count), -1);
    EXPECT_EQ(connection.close(), -1);
    ASSERT_EQ(connection.open(), 0);
    EXPECT_EQ(connection.close(), 0);
    EXPECT_EQ(connection.read(&byte, 1, &count), -1);
    EXPECT_EQ(connection.write(&byte, 1, &count), -1);
    EXPECT_EQ(connection.close(), -1);
    // Open again from the start.
    ASSERT_EQ(connection.open(), 0);
    connection.setPace(0);
    EXPECT_EQ(readBytes(connection, 4), (std::vector<int>{'a', 'b', 'c', 'b'}));
}

// A file the replay cannot loop in would make it jump past the end of its
// buffer; such a file is refused and the transport stays closed.
TEST_F(ErgoSimulatorConnectionTest, OpensOnlyAFileItCanReplay)
{
    struct Case {
        const char* what;
        std::string bytes;
        int loopOffset;
        bool missing;
        int expected;
    };
    // The file must be longer than its offset: "Eab" with offset 3 leaves nothing to loop, while
    // "Ea" with offset 1 leaves one byte, which is enough.
    const Case cases[] = {
        {"missing file", "", 1, true, -1},
        {"empty file", "", 1, false, -1},
        {"only the id byte", "E", 1, false, -1},
        {"no longer than the offset", "Eab", 3, false, -1},
        {"negative offset", "Eab", -1, false, -1},
        {"one byte past the offset", "Ea", 1, false, 0},
        {"offset 0", "E", 0, false, 0},
    };
    for (const Case& c : cases) {
        const std::string path = c.missing ? folder_.file("absent.bin") : fileWith(c.bytes);
        ErgoSimulatorConnection connection(path, c.loopOffset);
        EXPECT_EQ(connection.open(), c.expected) << c.what;
        char byte = 0;
        int count = 0;
        // The same expected value serves here, since a read gives 0 on an open connection and -1
        // on one whose open was refused.
        EXPECT_EQ(connection.read(&byte, 1, &count), c.expected) << c.what;
    }
}

TEST_F(ErgoSimulatorConnectionTest, RefusesAFileBeyondTheIntRangeWithoutReadingIt)
{
    const std::string path = folder_.file("huge.bin");
    std::ofstream(path, std::ios::binary).put('E');
    std::error_code error;
    // The size is 11 bytes above the largest 32-bit int, 2147483647. The overload with an error
    // code lets a file system that cannot do this skip the test instead of throwing.
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 31) + 10, error);  // sparse where supported
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    ErgoSimulatorConnection connection(path, 1);
    EXPECT_EQ(connection.open(), -1);
}

// A clock the test moves: the work between two reads moves it by hand, a wait to a deadline jumps to it.
class ManualReplayClock final : public ReplayClock {
public:
    TimePoint now() const override { return now_; }
    void sleepUntil(TimePoint deadline) override
    {
        // A deadline already reached neither turns the clock back nor counts as a wait, so a late
        // reader loses no further time.
        if (deadline > now_) {
            now_ = deadline;
            ++waits;
        }
    }
    void pass(std::chrono::microseconds time) { now_ += time; }

    int waits = 0;

private:
    TimePoint now_{};
};

// The unit's pace is kept over a long replay whatever the reader's own work
// and hold-ups cost, as long as it can catch up; single bytes (the hunt for a
// frame's start) never wait.
TEST_F(ErgoSimulatorConnectionTest, APacedReplayKeepsTheClockThroughTheReadersWorkAndHoldUps)
{
    struct Case {
        int pace;
        std::chrono::microseconds workPerFrame;
        std::chrono::microseconds holdUpEverySecond;
        // 600,000 frames of 1000us make 600s, and half that at pace 2. Unpaced, only the reader's
        // work counts: 600,000 times 100us is 60s.
        std::chrono::microseconds expectedEnd;
    };
    // Ten minutes of frames at the unit's pace; twice as fast; unpaced.
    const Case cases[] = {
        {1, 100us, 0us, 600s},
        {1, 100us, 200ms, 600s},
        {2, 100us, 100ms, 300s},
        {0, 100us, 0us, 60s},
    };
    for (const Case& c : cases) {
        auto clock = std::make_shared<ManualReplayClock>();
        ErgoSimulatorConnection connection(fileWith("Eabcdef"), 1, 1, {1000us, clock});
        ASSERT_EQ(connection.open(), 0);
        connection.setPace(c.pace);
        const auto start = clock->now();
        char buffer[4];
        int count = 0;
        for (int frame = 0; frame < 600'000; ++frame) {
            clock->pass(c.workPerFrame);
            // The hold-up falls on the last frame of each thousand. With 100ms of work per
            // thousand frames, the worst case uses 300ms of the 1000ms available, so the replay
            // can catch up.
            if (frame % 1000 == 999) clock->pass(c.holdUpEverySecond);
            connection.read(buffer, 1, &count);
            connection.read(buffer, 2, &count);
        }
        const double elapsedUs = std::chrono::duration<double, std::micro>(clock->now() - start).count();
        const double expectedUs = std::chrono::duration<double, std::micro>(c.expectedEnd).count();
        // Half a percent is allowed because the last hold-up comes just before the final frame,
        // with no frames left to make it up.
        EXPECT_NEAR(elapsedUs, expectedUs, 0.005 * expectedUs) << "pace " << c.pace;
        if (c.pace == 0) {
            EXPECT_EQ(clock->waits, 0);
        }
    }
}

TEST_F(ErgoSimulatorConnectionTest, AChangeOfPaceCountsItsDeadlinesFromThatMoment)
{
    auto clock = std::make_shared<ManualReplayClock>();
    ErgoSimulatorConnection connection(fileWith("Eabcdef"), 1, 1, {1000us, clock});
    ASSERT_EQ(connection.open(), 0);
    char buffer[4];
    int count = 0;
    connection.setPace(0);
    for (int frame = 0; frame < 10; ++frame)
        connection.read(buffer, 2, &count);
    clock->pass(5s);
    // Paced from here: the first frame is one period away, not five seconds behind.
    connection.setPace(1);
    // Taken after the change of pace, so the 5s passed above are not in the measured time.
    const auto paced = clock->now();
    connection.read(buffer, 2, &count);
    EXPECT_EQ(clock->now() - paced, 1ms);
    connection.setPace(4);
    const auto faster = clock->now();
    for (int frame = 0; frame < 8; ++frame)
        connection.read(buffer, 2, &count);
    // At pace 4 a frame lasts 1000us / 4 = 250us, and 8 of them take 2ms.
    EXPECT_EQ(clock->now() - faster, 2ms);
}

}  // namespace

}  // namespace ergo_simulator_connection_test
