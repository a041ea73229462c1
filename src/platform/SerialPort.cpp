#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/FileTexts.h"
#include "platform/RegistryFile.h"

namespace {

constexpr const char* kPortsKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\Ports";

std::atomic<SerialPort::ReadTimeoutHold*> readTimeoutHold{nullptr};
// The terminal driver hands over bytes a machine has sent within this, however busy the computer.
constexpr long long kHandOverLimitMs = 10000;

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

long long deadlineAfter(int multiplierMs, int constantMs, int count)
{
    return nowMs() + static_cast<long long>(multiplierMs) * count + constantMs;
}

std::optional<speed_t> speedCode(int baudRate)
{
    switch (baudRate) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return std::nullopt;
    }
}

std::optional<tcflag_t> sizeFlag(int wordLength)
{
    switch (wordLength) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        case 8:
            return CS8;
        default:
            return std::nullopt;
    }
}

tcflag_t parityFlags(SerialLineFormat::Parity parity)
{
    using Parity = SerialLineFormat::Parity;
    switch (parity) {
        case Parity::None:
            return 0;
        case Parity::Odd:
            return PARENB | PARODD;
        case Parity::Even:
            return PARENB;
        case Parity::Mark:
            return PARENB | CMSPAR | PARODD;
        case Parity::Space:
            return PARENB | CMSPAR;
    }
    return 0;
}

}  // namespace

std::optional<std::string> SerialPort::devicePath(std::string_view name)
{
    if (name.starts_with('/')) return std::string(name);
    if (name.size() < 4 || !equalsIgnoringAsciiCase(name.substr(0, 3), "COM")) return std::nullopt;
    const std::string_view digits = name.substr(3);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size() || number < 1) return std::nullopt;
    const std::string comName = "COM" + std::to_string(number);
    const auto mapped = RegistryFile::currentUser().readValue(kPortsKey, comName);
    if (mapped && mapped->type == RegistryValue::Type::String && !mapped->text.empty()) return mapped->text;
    return "/dev/ttyS" + std::to_string(number - 1);
}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::fail()
{
    return failWith(errno);
}

bool SerialPort::failWith(int error)
{
    errorText_ = systemErrorReason(error);
    return false;
}

int SerialPort::failedCount(int error)
{
    failWith(error);
    return -1;
}

bool SerialPort::open(std::string_view name)
{
    if (isOpen()) return failWith(EBUSY);
    const auto path = devicePath(name);
    if (!path) return failWith(ENOENT);
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail();
    // TIOCEXCL keeps other openers out but not root, hence the lock as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (::isatty(fd) && ::ioctl(fd, TIOCEXCL) != 0)) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return failWith(error);
    }
    fd_ = fd;
    device_ = *path;
    lineSettings_.reset();
    return true;
}

bool SerialPort::setQueueSizes(int, int)
{
    return isOpen() || failWith(EBADF);
}

bool SerialPort::readLineSettings()
{
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0) return fail();
    lineSettings_ = settings;
    return true;
}

bool SerialPort::writeLineSettings(int baudRate, const SerialLineFormat& format)
{
    if (!lineSettings_) return failWith(EINVAL);
    const auto speed = speedCode(baudRate);
    const auto size = sizeFlag(format.wordLength);
    if (!speed || !size) return failWith(EINVAL);
    termios settings = *lineSettings_;
    const tcflag_t flowControl = settings.c_cflag & CRTSCTS;
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    settings.c_cflag |=
        *size | parityFlags(format.parity) | (format.twoStopBits ? CSTOPB : 0) | CREAD | CLOCAL | flowControl;
    // Reads never block in the driver: the time-outs are kept by poll.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, *speed) != 0 || ::cfsetospeed(&settings, *speed) != 0) return fail();
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return fail();
    lineSettings_ = settings;
    return true;
}

bool SerialPort::setTimeouts(const SerialTimeouts& timeouts)
{
    if (!isOpen()) return failWith(EBADF);
    timeouts_ = timeouts;
    return true;
}

bool SerialPort::purge(Queue queue)
{
    const int selector = queue == Queue::Input ? TCIFLUSH : queue == Queue::Output ? TCOFLUSH : TCIOFLUSH;
    ReadTimeoutHold* const hold = queue == Queue::Output || !isOpen() ? nullptr : readTimeoutHold.load();
    // What the machine sent before the purge is dropped whole, not a part the driver has not handed over yet.
    if (hold) {
        hold->awaitAnswers(device_);
        awaitInput(hold->onTheWay(device_), nowMs() + kHandOverLimitMs);
    }
    const int dropped = hold ? inputCount() : 0;
    if (::tcflush(fd_, selector) != 0) return fail();
    if (dropped > 0) hold->taken(device_, dropped);
    return true;
}

void SerialPort::awaitInput(int count, long long deadlineMs)
{
    for (int arrived = inputCount(); arrived >= 0 && arrived < count && nowMs() < deadlineMs; arrived = inputCount())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// 1 when the events came, 0 when the deadline passed, -1 on failure (errorText set).
int SerialPort::waitFor(short events, long long deadlineMs)
{
    for (;;) {
        const long long left = deadlineMs - nowMs();
        if (left <= 0) return 0;
        pollfd entry{fd_, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 1000000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return failedCount(errno);
        if (ready == 0) continue;
        // A hang-up with nothing left to read: the device went away (an unplugged adapter).
        const bool hungUp = (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        if (hungUp && (events != POLLIN || inputCount() <= 0)) return failedCount(EIO);
        return 1;
    }
}

int SerialPort::transfer(int count, long long deadlineMs, short event, const std::function<ssize_t(int done)>& call)
{
    if (!isOpen()) return failedCount(EBADF);
    int done = 0;
    while (done < count) {
        const ssize_t moved = call(done);
        if (moved > 0) {
            done += static_cast<int>(moved);
            continue;
        }
        // A raw terminal with no byte to hand gives 0 at once; a device that went away fails or hangs up.
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0 && errno != EAGAIN) return failedCount(errno);
        const int waited = waitFor(event, deadlineMs);
        if (waited < 0) return -1;
        if (waited == 0) break;
    }
    return done;
}

void SerialPort::setReadTimeoutHold(ReadTimeoutHold* hold)
{
    readTimeoutHold = hold;
}

int SerialPort::receive(unsigned char* bytes, int count, long long deadlineMs, ReadTimeoutHold* hold)
{
    const int done = transfer(count, deadlineMs, POLLIN, [&](int before) {
        return ::read(fd_, bytes + before, static_cast<std::size_t>(count - before));
    });
    if (hold && done > 0) hold->taken(device_, done);
    return done;
}

int SerialPort::read(void* buffer, int count)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    ReadTimeoutHold* const hold = readTimeoutHold;
    const int done =
        receive(bytes, count, deadlineAfter(timeouts_.readMultiplierMs, timeouts_.readConstantMs, count), hold);
    if (!hold || done < 0 || done == count) return done;
    hold->awaitAnswers(device_);
    // Only bytes the machine has sent are worth a wait: a machine that sent nothing lets the read end at once.
    const int coming = std::min(hold->onTheWay(device_), count - done);
    const int arrived = receive(bytes + done, coming, nowMs() + kHandOverLimitMs, hold);
    if (arrived < 0) return -1;
    // A machine the hold does not know had the hold's time to answer.
    const int more = receive(bytes + done + arrived, count - done - arrived, nowMs(), hold);
    return more < 0 ? -1 : done + arrived + more;
}

int SerialPort::write(const void* buffer, int count)
{
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    const int done =
        transfer(count, deadlineAfter(timeouts_.writeMultiplierMs, timeouts_.writeConstantMs, count), POLLOUT,
                 [&](int sent) { return ::write(fd_, bytes + sent, static_cast<std::size_t>(count - sent)); });
    if (ReadTimeoutHold* const hold = readTimeoutHold; hold && done > 0) hold->written(device_, done);
    return done;
}

bool SerialPort::drain()
{
    if (!isOpen()) return failWith(EBADF);
    // tcdrain alone has no time-out: it waits out the driver's queue first, which a line held by flow control
    // never empties. Once that queue is empty it waits only for the bytes in the hardware's own buffer.
    const long long deadlineMs = nowMs() + timeouts_.writeConstantMs;
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return fail();
        if (queued <= 0) break;
        if (nowMs() >= deadlineMs) return failWith(ETIMEDOUT);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::tcdrain(fd_) == 0 || fail();
}

int SerialPort::inputCount()
{
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0) return failedCount(errno);
    return count;
}

bool SerialPort::close()
{
    if (!isOpen()) return failWith(EBADF);
    const int fd = fd_;
    fd_ = -1;
    lineSettings_.reset();
    // Closing releases the lock; the exclusive mode goes with the last opener.
    if (::isatty(fd)) ::ioctl(fd, TIOCNXCL);
    return ::close(fd) == 0 || fail();
}
