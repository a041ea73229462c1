/*
 * Carries bytes to and from one USB-serial device and maps driver failures to this class's
 * negative codes. What the setters stored reaches the device only through open, which ends in
 * applySettings, so a value changed later waits for the next open. The handle is the state the
 * calls share: open replaces it, close drops it, and the transfers and purges test it first. The
 * remembered identifier outlives close, so a reopened transport looks for the same device again.
 */
#include "devices/FTDIConnection.h"

#include <vector>

namespace {

constexpr int kNoDevice = -10201;
constexpr int kBadWordLength = -10202;
constexpr int kBadStopBits = -10203;
constexpr int kBadParity = -10204;
constexpr int kBadFlowControl = -10205;
constexpr int kListNotBuilt = -10206;
constexpr int kListNotRead = -10207;
constexpr int kOpenFailed = -10208;
constexpr int kWriteFailed = -10209;
constexpr int kReadFailed = -10210;
constexpr int kCloseFailed = -10211;
constexpr int kPurgeFailed = -10212;
constexpr int kTimeoutsFailed = -10213;
constexpr int kDataCharacteristicsFailed = -10214;
constexpr int kFlowControlFailed = -10215;
constexpr int kTransferSizesFailed = -10216;
constexpr int kBaudRateFailed = -10217;

// Indexed by flowControl_, which applySettings has checked to be 0 to 3; 3, for example, gives
// 0x0400.
constexpr int kFlowCodes[] = {0x0000, 0x0100, 0x0200, 0x0400};

}  // namespace

FTDIConnection::FTDIConnection(UsbSerialDriver& driver) : driver_(driver) {}

void FTDIConnection::setUSBParameters(int inTransferSize, int outTransferSize)
{
    inTransferSize_ = inTransferSize;
    outTransferSize_ = outTransferSize;
}

std::uint32_t FTDIConnection::getRememberedIdentifier() const
{
    // The cast comes before the shift because a 16-bit value would be promoted to int and could
    // overflow. Halves 0x1234 and 0x5678 give 0x12345678.
    return static_cast<std::uint32_t>(rememberedHigh_) << 16 | rememberedLow_;
}

int FTDIConnection::open()
{
    // Any earlier device is let go first, so an open that returns early leaves the transport
    // unopened.
    handle_.reset();
    int count = 0;
    if (driver_.createDeviceList(count) != 0) return kListNotBuilt;
    std::vector<std::uint32_t> identifiers;
    if (driver_.getDeviceList(identifiers) != 0) return kListNotRead;
    if (count <= 0 || identifiers.empty()) return kNoDevice;

    int chosen = -1;
    // Both halves must be non-zero to count as remembered.
    if (rememberedHigh_ != 0 && rememberedLow_ != 0) {
        for (std::size_t i = 0; i < identifiers.size() && chosen < 0; ++i) {
            if (identifiers[i] == getRememberedIdentifier()) chosen = static_cast<int>(i);
        }
    } else {
        chosen = 0;
        // Stored before the device is opened, so even after -10208 the next open looks for this
        // same device.
        rememberedHigh_ = static_cast<std::uint16_t>(identifiers[0] >> 16);
        rememberedLow_ = static_cast<std::uint16_t>(identifiers[0] & 0xFFFFu);
    }
    if (chosen >= 0) {
        int result = 0;
        handle_ = driver_.openByIndex(chosen, result);
        if (!handle_ || result != 0) {
            handle_.reset();
            return kOpenFailed;
        }
    }
    // When no entry matched, the handle is still null here: valid settings then end in -10214, a
    // bad one in its own code.
    return applySettings();
}

int FTDIConnection::applySettings()
{
    // The settings are all checked before the first call on the device, so a bad one leaves the
    // device untouched.
    if (wordLength_ != 7 && wordLength_ != 8) return kBadWordLength;
    if (stopBits_ != 1 && stopBits_ != 2) return kBadStopBits;
    // The driver's code is not the number of bits: 1 stop bit becomes 0, and 2 stays 2.
    const int stopBitsCode = stopBits_ == 1 ? 0 : 2;
    if (parity_ < 0 || parity_ > 4) return kBadParity;
    if (flowControl_ < 0 || flowControl_ > 3) return kBadFlowControl;
    const int flowCode = kFlowCodes[flowControl_];

    // The null test is needed only here, since the steps below are reached only with a handle.
    if (!handle_ || handle_->setDataCharacteristics(wordLength_, stopBitsCode, parity_) != 0)
        return kDataCharacteristicsFailed;
    if (handle_->setFlowControl(flowCode, xon_, xoff_) != 0) return kFlowControlFailed;
    if (handle_->setTransferSizes(inTransferSize_, outTransferSize_) != 0) return kTransferSizesFailed;
    if (handle_->setBaudRate(baudRate_) != 0) return kBaudRateFailed;
    if (handle_->setTimeouts(readTimeoutMs_, writeTimeoutMs_) != 0) return kTimeoutsFailed;
    return 0;
}

int FTDIConnection::write(const void* buf, int n, int* written)
{
    int count = 0;
    // A result of 0 says that the driver call succeeded, not that all n bytes went; callers check
    // the count, which is stored on failure too.
    const bool ok = handle_ && handle_->write(buf, n, count) == 0;
    if (written) *written = count;
    return ok ? 0 : kWriteFailed;
}

int FTDIConnection::read(void* buf, int n, int* read)
{
    int count = 0;
    const bool ok = handle_ && handle_->read(buf, n, count) == 0;
    if (read) *read = count;
    return ok ? 0 : kReadFailed;
}

int FTDIConnection::purgeInput()
{
    return handle_ && handle_->purge(UsbSerialDevice::kPurgeReceive) == 0 ? 0 : kPurgeFailed;
}

int FTDIConnection::purgeOutput()
{
    return handle_ && handle_->purge(UsbSerialDevice::kPurgeTransmit) == 0 ? 0 : kPurgeFailed;
}

int FTDIConnection::close()
{
    if (!handle_) return kCloseFailed;
    const int result = handle_->close();
    // A device that vanished cannot be closed either: the handle goes all the same.
    handle_.reset();
    return result == 0 ? 0 : kCloseFailed;
}

// Call it before open. Of these values only the baud rate differs from the class's initial ones,
// 312500 instead of 9600.
void configureAsTheMainWindowDoes(FTDIConnection& connection)
{
    connection.setWordLength(8);
    connection.setStopBits(1);
    connection.setFlowControl(0);
    connection.setParity(0);
    connection.setBaudRate(312500);
    connection.setUSBParameters(FTDIConnection::kDefaultInTransferSize, FTDIConnection::kDefaultOutTransferSize);
    connection.setReadTimeout(FTDIConnection::kDefaultTimeoutMs);
    connection.setWriteTimeout(FTDIConnection::kDefaultTimeoutMs);
}
