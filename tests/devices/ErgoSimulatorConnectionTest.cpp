#include "devices/ErgoSimulatorConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

class ErgoSimulatorConnectionTest : public ::testing::Test {
protected:
    std::string fileWith(const std::string& bytes)
    {
        const std::string path = folder_.file("stream" + std::to_string(files_++) + ".bin");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::vector<int> readBytes(ErgoSimulatorConnection& connection, int n)
    {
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
    ErgoSimulatorConnection connection(fileWith(std::string("\x00\x01\x02\x03\x04", 5)), 1);
    connection.setPace(0);
    ASSERT_EQ(connection.open(), 0);
    EXPECT_EQ(readBytes(connection, 12), (std::vector<int>{0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3}));
    EXPECT_EQ(readBytes(connection, 12), (std::vector<int>{4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3}));
    int count = -1;
    EXPECT_EQ(connection.read(nullptr, 0, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(readBytes(connection, 1), std::vector<int>{4});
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
        EXPECT_EQ(connection.read(&byte, 1, &count), c.expected) << c.what;
    }
}

TEST_F(ErgoSimulatorConnectionTest, RefusesAFileBeyondTheIntRangeWithoutReadingIt)
{
    const std::string path = folder_.file("huge.bin");
    std::ofstream(path, std::ios::binary).put('E');
    std::error_code error;
    std::filesystem::resize_file(path, (std::uintmax_t{1} << 31) + 10, error);  // sparse where supported
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    ErgoSimulatorConnection connection(path, 1);
    EXPECT_EQ(connection.open(), -1);
}

TEST_F(ErgoSimulatorConnectionTest, SleepsAfterEveryKthReadOfMoreThanOneByte)
{
    // A long sleep makes a sleep too many plain, whatever the machine's load.
    const auto sleep = 300ms;
    struct Case {
        int pace;
        int multiByteReads;
        int sleeps;
    };
    for (const Case c : {Case{1, 2, 2}, Case{3, 5, 1}, Case{0, 50, 0}}) {
        ErgoSimulatorConnection connection(fileWith("Eabcdef"), 1, {sleep});
        ASSERT_EQ(connection.open(), 0);
        connection.setPace(c.pace);
        char buffer[4];
        int count = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i)
            connection.read(buffer, 1, &count);  // single bytes never sleep
        for (int i = 0; i < c.multiByteReads; ++i)
            connection.read(buffer, 2, &count);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed, c.sleeps * sleep) << "pace " << c.pace;
        EXPECT_LT(elapsed, (c.sleeps + 1) * sleep) << "pace " << c.pace;
    }
}

}  // namespace
