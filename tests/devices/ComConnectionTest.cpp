/*
 * Drives a serial connection over a pseudo terminal: the test reads and writes the master end
 * directly, while the connection opens the slave path as its port. Between them the tests cover
 * bytes crossing both ways, the count of waiting input, purging, the read time-out, and the code
 * returned by a failing step of opening or by a call on a dead port. GoogleTest builds a new
 * fixture for each test, so a port left open or a master closed in one does not reach the next.
 */
#include "devices/ComConnection.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <string>

#include "Eventually.h"
#include "platform/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace com_connection_test {

namespace {

using Clock = std::chrono::steady_clock;

// The 60 is the total time in milliseconds that the time-out test measures, so its lower bound of
// 55 has to move with it.
constexpr SerialTimeouts kQuick{0, 60, 2, 100};

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class ComConnectionTest : public ::testing::Test {
protected:
    ComConnectionTest() { connection_.setPort(pty_.slavePath()); }

    // Declared before the connection, so destroyed after it: the port is still backed by its
    // master when the connection goes away.
    PseudoTerminal pty_;
    ComConnection connection_{kQuick};
};

TEST_F(ComConnectionTest, BytesCrossBothWaysAndTheInputCountShowsWhatWaits)
{
    ASSERT_EQ(connection_.open(), 0);
    int written = -1;
    ASSERT_EQ(connection_.write("W\r", 2, &written), 0);
    EXPECT_EQ(written, 2);
    char echoed[2] = {};
    ASSERT_EQ(::read(pty_.masterFd(), echoed, 2), 2);
    EXPECT_EQ(std::string(echoed, 2), "W\r");

    // With no newline among them, these bytes would stay unreadable if the terminal were left in
    // line mode.
    ASSERT_EQ(::write(pty_.masterFd(), "\x01z\xff", 3), 3);
    EXPECT_TRUE(eventually([&] { return connection_.getInputCount() == 3; }));
    char received[3] = {};
    int read = -1;
    ASSERT_EQ(connection_.read(received, 3, &read), 0);
    EXPECT_EQ(read, 3);
    EXPECT_EQ(std::string(received, 3), "\x01z\xff");
    EXPECT_EQ(connection_.getInputCount(), 0);

    ASSERT_EQ(::write(pty_.masterFd(), "ab", 2), 2);
    EXPECT_TRUE(eventually([&] { return connection_.getInputCount() == 2; }));
    // Output is purged first, with input still waiting, to show that the two directions are
    // dropped separately.
    EXPECT_EQ(connection_.purgeOutput(), 0);
    EXPECT_EQ(connection_.getInputCount(), 2);
    EXPECT_EQ(connection_.purgeInput(), 0);
    EXPECT_EQ(connection_.getInputCount(), 0);
    EXPECT_EQ(connection_.close(), 0);
}

TEST_F(ComConnectionTest, AReadEndsAtItsTotalTimeOutWithWhatArrived)
{
    ASSERT_EQ(connection_.open(), 0);
    ASSERT_EQ(::write(pty_.masterFd(), "S", 1), 1);
    char received[4] = {};
    int read = -1;
    const auto start = Clock::now();
    EXPECT_EQ(connection_.read(received, 4, &read), 0);
    const long long elapsed = msSince(start);
    EXPECT_GE(elapsed, 55);  // the port counts whole milliseconds
    EXPECT_LT(elapsed, 1000);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(received[0], 'S');
}

TEST_F(ComConnectionTest, MissingAndTakenPortsFailTheFirstStep)
{
    ComConnection missing;
    missing.setPort("/dev/no-such-com-port");
    EXPECT_EQ(missing.open(), ComConnection::kOpenFailed);

    ASSERT_EQ(connection_.open(), 0);
    ComConnection second(kQuick);
    second.setPort(pty_.slavePath());
    EXPECT_EQ(second.open(), ComConnection::kOpenFailed);
    EXPECT_EQ(connection_.close(), 0);
    // The same path opens once the holder has closed, so the refusal came from the port being
    // taken.
    EXPECT_EQ(second.open(), 0);
}

TEST_F(ComConnectionTest, AFailedLaterStepLeavesThePortFree)
{
    TempFolder folder;
    const std::string plain = folder.file("not-a-terminal");
    // The temporary stream closes at the end of this statement, so the file exists with its
    // content before it is opened as a port.
    std::ofstream(plain) << "x";
    ComConnection first;
    first.setPort(plain);
    EXPECT_EQ(first.open(), ComConnection::kReadStateFailed);
    // Had the first kept the file, the second would find it taken.
    ComConnection second;
    second.setPort(plain);
    EXPECT_EQ(second.open(), ComConnection::kReadStateFailed);
}

TEST_F(ComConnectionTest, SettingsThePortCannotTakeFailTheFourthStepAndFreeThePort)
{
    struct Setting {
        int baudRate, wordLength, parity, stopBits;
    };
    for (const Setting& s : {Setting{9600, 8, 0, 1}, Setting{9600, 8, 0, 3}, Setting{9600, 8, 5, 0},
                             Setting{9600, 8, -1, 0}, Setting{9600, 9, 0, 0}, Setting{12345, 8, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << s.baudRate << ' ' << s.wordLength << ' ' << s.parity << ' ' << s.stopBits);
        connection_.setBaudRate(s.baudRate);
        connection_.setWordLength(s.wordLength);
        connection_.setParity(s.parity);
        connection_.setStopBits(s.stopBits);
        // A failed open that kept the port would turn the next row's result into kOpenFailed.
        EXPECT_EQ(connection_.open(), ComConnection::kWriteStateFailed);
    }
    connection_.setBaudRate(9600);
    connection_.setWordLength(8);
    connection_.setParity(0);
    connection_.setStopBits(2);
    EXPECT_EQ(connection_.open(), 0);
}

TEST_F(ComConnectionTest, AVanishedPortFailsEveryCallWithItsCode)
{
    ASSERT_EQ(connection_.open(), 0);
    // Closing the master hangs up the slave, much as unplugging an adapter would.
    pty_.closeMaster();
    char byte = 'W';
    int moved = -1;
    EXPECT_EQ(connection_.write(&byte, 1, &moved), ComConnection::kWriteFailed);
    // The count is reset to 0 on failure; the -1 put there beforehand does not survive.
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(connection_.read(&byte, 1, &moved), ComConnection::kReadFailed);
    EXPECT_EQ(connection_.close(), 0);
    EXPECT_EQ(connection_.close(), ComConnection::kCloseFailed);
    EXPECT_EQ(connection_.getInputCount(), ComConnection::kInputCountFailed);
    EXPECT_EQ(connection_.purgeInput(), ComConnection::kPurgeFailed);
    EXPECT_EQ(connection_.write(&byte, 1, &moved), ComConnection::kWriteFailed);
}

}  // namespace

}  // namespace com_connection_test
