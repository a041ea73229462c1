#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ScopedEnvironment.h"
#include "platform/PseudoTerminal.h"
#include "platform/RegistryFile.h"
#include "support/TempFolder.h"

namespace serial_port_test {

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr SerialTimeouts kShort{10, 100, 10, 100};

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class SerialPortTest : public ::testing::Test {
protected:
    void openPort(SerialPort& port, const std::string& name, const SerialTimeouts& timeouts = kShort)
    {
        ASSERT_TRUE(port.open(name)) << port.errorText();
        ASSERT_TRUE(port.setQueueSizes(256, 256));
        ASSERT_TRUE(port.readLineSettings()) << port.errorText();
        ASSERT_TRUE(port.writeLineSettings(4800)) << port.errorText();
        ASSERT_TRUE(port.setTimeouts(timeouts));
        ASSERT_TRUE(port.purge()) << port.errorText();
    }

    void writeMaster(const Bytes& bytes)
    {
        ASSERT_EQ(::write(pty_.masterFd(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What the master receives within the wait, up to count bytes.
    Bytes readMaster(std::size_t count, int waitMs = 1000)
    {
        Bytes bytes;
        const auto start = Clock::now();
        while (bytes.size() < count && msSince(start) < waitMs) {
            pollfd entry{pty_.masterFd(), POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            unsigned char buffer[512];
            const ssize_t got = ::read(pty_.masterFd(), buffer, std::min(sizeof buffer, count - bytes.size()));
            if (got <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    PseudoTerminal pty_;
};

// The current user's registry file is chosen once per process, so this is the only test here that reads it.
TEST_F(SerialPortTest, ComNamesMapThroughThePortsKeyElseToTheSerialDevices)
{
    TempFolder folder;
    ScopedEnvironment environment;
    environment.set("OSTRELINE_REGISTRY", folder.file("registry.ini"));
    RegistryFile(folder.file("registry.ini"))
        .writeString("Software\\Ulvetta\\Ostreline Zozodazavu\\Ports", "COM3", pty_.slavePath());

    EXPECT_EQ(SerialPort::devicePath("COM3"), pty_.slavePath());
    EXPECT_EQ(SerialPort::devicePath("com3"), pty_.slavePath());
    EXPECT_EQ(SerialPort::devicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(SerialPort::devicePath("COM99"), "/dev/ttyS98");
    EXPECT_EQ(SerialPort::devicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    for (const char* name : {"", "COM", "COM0", "COM-1", "COM1x", "LPT1", "ttyS0"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SerialPort::devicePath(name));
        SerialPort port;
        EXPECT_FALSE(port.open(name));
        EXPECT_EQ(port.errorText(), "No existe el archivo o la carpeta");
    }

    SerialPort port;
    openPort(port, "COM3");
    const Bytes command{0xA1};
    EXPECT_EQ(port.write(command.data(), 1), 1);
    EXPECT_EQ(readMaster(1), command);
}

TEST_F(SerialPortTest, EveryByteCrossesUnchangedBothWaysWithoutEcho)
{
    SerialPort port;
    openPort(port, pty_.slavePath());
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);

    EXPECT_EQ(port.write(all.data(), 256), 256);
    EXPECT_TRUE(port.drain()) << port.errorText();
    EXPECT_EQ(readMaster(256), all);

    writeMaster(all);
    Bytes received(256);
    EXPECT_EQ(port.read(received.data(), 256), 256);
    EXPECT_EQ(received, all);
    // Nothing the port received came back to the machine.
    EXPECT_TRUE(readMaster(1, 100).empty());
}

TEST_F(SerialPortTest, APortInUseIsRefusedAsBusyUntilItIsClosed)
{
    SerialPort first;
    openPort(first, pty_.slavePath());
    SerialPort second;
    EXPECT_FALSE(second.open(pty_.slavePath()));
    EXPECT_EQ(second.errorText(), "Dispositivo o recurso ocupado");

    EXPECT_TRUE(first.close());
    openPort(second, pty_.slavePath());
}

TEST_F(SerialPortTest, MissingDevicesAndNonTerminalsFailWithTheSystemsText)
{
    SerialPort port;
    EXPECT_FALSE(port.open("/dev/no-such-serial-device"));
    EXPECT_EQ(port.errorText(), "No existe el archivo o la carpeta");
    EXPECT_FALSE(port.isOpen());

    TempFolder folder;
    std::ofstream(folder.file("plain")) << "x";
    ASSERT_TRUE(port.open(folder.file("plain"))) << port.errorText();
    EXPECT_FALSE(port.readLineSettings());
    EXPECT_EQ(port.errorText(), "Inappropriate ioctl for device (errno 25)");
    EXPECT_TRUE(port.close());
    EXPECT_FALSE(port.isOpen());
}

TEST_F(SerialPortTest, AReadReturnsWhatArrivedWhenItsTotalTimeOutRunsOut)
{
    SerialPort port;
    openPort(port, pty_.slavePath(), {20, 100, 0, 0});
    writeMaster({0x55});
    unsigned char answer[2] = {};
    const auto start = Clock::now();
    EXPECT_EQ(port.read(answer, 2), 1);
    const long long elapsed = msSince(start);
    EXPECT_GE(elapsed, 130);  // 20 ms per byte asked plus 100 ms
    EXPECT_LT(elapsed, 1000);
    EXPECT_EQ(answer[0], 0x55);
}

// A machine seen through the hold, as a simulated one on a busy computer: it answers what was written only once the
// port waits for it (a read that timed out, a purge), and the terminal driver hands its bytes to the port some time
// after it sent them.
class SlowLine final : public SerialPort::ReadTimeoutHold {
public:
    SlowLine(int masterFd, std::chrono::milliseconds handOver) : masterFd_(masterFd), handOver_(handOver)
    {
        SerialPort::setReadTimeoutHold(this);
    }
    ~SlowLine() override
    {
        for (std::thread& delivery : deliveries_)
            delivery.join();
        SerialPort::setReadTimeoutHold(nullptr);
    }

    // The machine sends the bytes now; the port can take them once the hand-over has passed.
    void send(const Bytes& bytes)
    {
        sent_ += static_cast<int>(bytes.size());
        deliveries_.emplace_back([this, bytes] {
            std::this_thread::sleep_for(handOver_);
            ASSERT_EQ(::write(masterFd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        });
    }

    void written(const std::string& device, int count) override
    {
        written_.push_back(device + ' ' + std::to_string(count));
        if (!due_) due_ = answer_;
    }
    void taken(const std::string&, int count) override { taken_ += count; }
    void awaitAnswers(const std::string& device) override
    {
        awaited_.push_back(device);
        if (due_) send(*std::exchange(due_, std::nullopt));
    }
    int onTheWay(const std::string&) override { return sent_ - taken_; }

    // The one answer to everything written since the last wait, as it stood at the first of those writes.
    Bytes answer_;
    std::vector<std::string> written_;
    std::vector<std::string> awaited_;

private:
    int masterFd_;
    std::chrono::milliseconds handOver_;
    int sent_ = 0;
    int taken_ = 0;
    std::optional<Bytes> due_;
    std::vector<std::thread> deliveries_;
};

// The read that timed out waits for the bytes the machine sent, however late the driver hands them over, and for
// no more: a machine that sent nothing, or half an answer, does not make it wait for the rest.
TEST_F(SerialPortTest, AHeldReadWaitsForTheBytesTheMachineSentAndNoOthers)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        Bytes answer;
        std::chrono::milliseconds handOver;
    };
    const Case cases[] = {
        {"an answer handed over at once", {0xD0, '3'}, 0ms},
        {"an answer handed over late", {0xD0, '3'}, 50ms},
        {"half an answer handed over late", {0xD0}, 50ms},
        {"no answer", {}, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SerialPort port;
        openPort(port, pty_.slavePath(), {0, 10, 0, 100});
        SlowLine machine(pty_.masterFd(), c.handOver);
        machine.answer_ = c.answer;
        const unsigned char check[] = {0xC0, 0xC1};
        ASSERT_EQ(port.write(check, 1), 1);
        ASSERT_EQ(port.write(check + 1, 1), 1);
        unsigned char answer[3] = {};
        const auto start = Clock::now();
        EXPECT_EQ(port.read(answer, 3), static_cast<int>(c.answer.size()));
        EXPECT_EQ(Bytes(answer, answer + c.answer.size()), c.answer);
        // Far below the driver's hand-over limit, which a read waiting for a byte never sent would take.
        EXPECT_LT(msSince(start), 5000);
        EXPECT_EQ(machine.onTheWay(pty_.slavePath()), 0);
        EXPECT_EQ(machine.written_, (std::vector<std::string>{pty_.slavePath() + " 1", pty_.slavePath() + " 1"}));
        EXPECT_EQ(machine.awaited_, std::vector<std::string>{pty_.slavePath()});
        EXPECT_EQ(readMaster(2), Bytes(check, check + 2));
    }
}

// A purge drops everything the machine sent before it, also what the driver had not handed over yet, which would
// otherwise pass for the answer to the next command.
TEST_F(SerialPortTest, AHeldPurgeDropsTheBytesStillOnTheirWay)
{
    SerialPort port;
    openPort(port, pty_.slavePath(), {0, 10, 0, 100});
    SlowLine machine(pty_.masterFd(), std::chrono::milliseconds(50));
    machine.send({1, 2, 3});
    ASSERT_TRUE(port.purge(SerialPort::Queue::Input)) << port.errorText();
    EXPECT_EQ(machine.onTheWay(pty_.slavePath()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(port.inputCount(), 0);
}

// A machine a busy computer kept from answering before the purge still answers what was written before it: the purge
// drops that answer too, so the next command's read does not take it for its own, wherever the driver is with it.
TEST_F(SerialPortTest, AHeldPurgeDropsTheAnswerToWhatWasWrittenBeforeIt)
{
    using namespace std::chrono_literals;
    for (const std::chrono::milliseconds handOver : {0ms, 50ms}) {
        SCOPED_TRACE("hand-over " + std::to_string(handOver.count()) + " ms");
        SerialPort port;
        openPort(port, pty_.slavePath(), {0, 10, 0, 100});
        SlowLine machine(pty_.masterFd(), handOver);
        machine.answer_ = {0xB2, 0x00, '?'};
        const unsigned char start = 0xA2;
        ASSERT_EQ(port.write(&start, 1), 1);
        ASSERT_TRUE(port.purge()) << port.errorText();
        EXPECT_EQ(machine.onTheWay(pty_.slavePath()), 0);
        // The next command, which this machine leaves unanswered: its read finds nothing of the first's answer.
        machine.answer_.clear();
        ASSERT_EQ(port.write(&start, 1), 1);
        unsigned char answer[3] = {};
        EXPECT_EQ(port.read(answer, 3), 0);
        EXPECT_EQ(machine.awaited_, std::vector<std::string>(2, pty_.slavePath()));
        EXPECT_EQ(readMaster(2), Bytes(2, start));
    }
}

TEST_F(SerialPortTest, AWriteNobodyTakesStopsAtItsTotalTimeOut)
{
    SerialPort port;
    openPort(port, pty_.slavePath(), {0, 0, 0, 100});
    const Bytes flood(1 << 20, 0x42);
    const auto start = Clock::now();
    const int written = port.write(flood.data(), static_cast<int>(flood.size()));
    EXPECT_GE(written, 0);
    EXPECT_LT(written, static_cast<int>(flood.size()));
    EXPECT_LT(msSince(start), 1000);
}

TEST_F(SerialPortTest, TheLineFormatReachesTheDeviceAndSettingsItCannotTakeFail)
{
    using Parity = SerialLineFormat::Parity;
    SerialPort port;
    openPort(port, pty_.slavePath());
    for (const bool twoStopBits : {true, false}) {
        ASSERT_TRUE(port.writeLineSettings(9600, {8, Parity::None, twoStopBits})) << port.errorText();
        termios settings{};
        // The master's settings are the slave's.
        ASSERT_EQ(::tcgetattr(pty_.masterFd(), &settings), 0);
        EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB), CS8 | (twoStopBits ? CSTOPB : 0));
        EXPECT_EQ(::cfgetospeed(&settings), B9600);
    }
    // A pseudo-terminal carries 8 data bits without parity only, as some USB adapters do.
    EXPECT_FALSE(port.writeLineSettings(9600, {7, Parity::Even}));
    EXPECT_FALSE(port.writeLineSettings(9600, {9}));
    EXPECT_FALSE(port.writeLineSettings(9601));
    EXPECT_TRUE(port.writeLineSettings(4800));
}

TEST_F(SerialPortTest, PurgeDropsWhatWasReceivedAndTheInputCountShowsIt)
{
    SerialPort port;
    openPort(port, pty_.slavePath(), {0, 0, 0, 0});
    writeMaster({1, 2, 3});
    const auto start = Clock::now();
    while (port.inputCount() < 3 && msSince(start) < 1000)
        ::usleep(1000);
    EXPECT_EQ(port.inputCount(), 3);

    EXPECT_TRUE(port.purge());
    EXPECT_EQ(port.inputCount(), 0);
    unsigned char byte = 0;
    EXPECT_EQ(port.read(&byte, 1), 0);

    writeMaster({4, 5});
    ASSERT_TRUE(port.purge(SerialPort::Queue::Output));
    while (port.inputCount() < 2 && msSince(start) < 1000)
        ::usleep(1000);
    EXPECT_EQ(port.inputCount(), 2);
    EXPECT_TRUE(port.purge(SerialPort::Queue::Input));
    EXPECT_EQ(port.inputCount(), 0);
}

TEST_F(SerialPortTest, AVanishedDeviceFailsReadsAndWritesAtOnceAndStillCloses)
{
    SerialPort port;
    openPort(port, pty_.slavePath(), {100, 5000, 100, 5000});
    pty_.closeMaster();
    unsigned char byte = 0x11;
    const auto start = Clock::now();
    EXPECT_EQ(port.read(&byte, 1), -1);
    EXPECT_EQ(port.errorText(), "Error de entrada/salida");
    EXPECT_EQ(port.write(&byte, 1), -1);
    EXPECT_FALSE(port.drain());
    // Half the total time-out a call that waited on the vanished device would take.
    EXPECT_LT(msSince(start), 2500);
    EXPECT_TRUE(port.close());
    EXPECT_FALSE(port.drain());
}

}  // namespace

}  // namespace serial_port_test
