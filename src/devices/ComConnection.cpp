/*
 * Passes byte transfers to a serial port and turns each outcome into 0 or this transport's own
 * error code. Each public call defined here holds the mutex for its whole length, and the private
 * helpers rely on their caller for that, because the mutex is not recursive.
 */
#include "devices/ComConnection.h"

#include <optional>

namespace {

// Only codes 0 to 4 pass for parity, since the cast needs the enumerators to follow the same
// numbering. Stop-bits code 1 has no counterpart here: it yields no format, and open then fails
// with -10307.
std::optional<SerialLineFormat> lineFormat(int wordLength, int parity, int stopBits)
{
    if (parity < 0 || parity > 4 || (stopBits != 0 && stopBits != 2)) return std::nullopt;
    return SerialLineFormat{wordLength, static_cast<SerialLineFormat::Parity>(parity), stopBits == 2};
}

}  // namespace

ComConnection::ComConnection(const SerialTimeouts& timeouts) : timeouts_(timeouts) {}

int ComConnection::open()
{
    std::lock_guard lock(mutex_);
    if (!port_.open(portName_)) return kOpenFailed;
    const int result = configure();
    if (result != 0) port_.close();
    return result;
}

int ComConnection::configure()
{
    if (!port_.setQueueSizes(kQueueBytes, kQueueBytes)) return kQueueSizesFailed;
    if (!port_.readLineSettings()) return kReadStateFailed;
    const auto format = lineFormat(wordLength_, parity_, stopBits_);
    if (!format || !port_.writeLineSettings(baudRate_, *format)) return kWriteStateFailed;
    if (!port_.setTimeouts(timeouts_)) return kTimeoutsFailed;
    return 0;
}

int ComConnection::transfer(int result, int* moved, int errorCode)
{
    // A short transfer still succeeds: a result of 5 stores 5 and returns 0, while -1 stores 0 and
    // returns errorCode.
    if (moved) *moved = result < 0 ? 0 : result;
    return result < 0 ? errorCode : 0;
}

int ComConnection::write(const void* buf, int n, int* written)
{
    std::lock_guard lock(mutex_);
    return transfer(port_.write(buf, n), written, kWriteFailed);
}

int ComConnection::read(void* buf, int n, int* read)
{
    std::lock_guard lock(mutex_);
    return transfer(port_.read(buf, n), read, kReadFailed);
}

int ComConnection::purgeInput()
{
    std::lock_guard lock(mutex_);
    return port_.purge(SerialPort::Queue::Input) ? 0 : kPurgeFailed;
}

int ComConnection::purgeOutput()
{
    std::lock_guard lock(mutex_);
    return port_.purge(SerialPort::Queue::Output) ? 0 : kPurgeFailed;
}

int ComConnection::close()
{
    std::lock_guard lock(mutex_);
    return port_.close() ? 0 : kCloseFailed;
}

int ComConnection::getInputCount()
{
    std::lock_guard lock(mutex_);
    const int count = port_.inputCount();
    return count < 0 ? kInputCountFailed : count;
}
