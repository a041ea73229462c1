/*
 * Runs each driver and device call through enter(), which counts it and may refuse it; calls that
 * get past it reach the settings or the simulated unit. Setters go by way of apply(), which
 * records values only on success, while read, write and a receive purge act on the unit. Opened
 * devices keep nothing of their own but a reference to the driver, so they share one Settings, and
 * the driver and its unit must outlive them.
 */
#include "unit-sim/FakeUsbDriver.h"

namespace unitsim {

namespace {

// What libftdi uses as its read time-out until the owner sets one.
constexpr int kDriverDefaultTimeoutMs = 5000;

}  // namespace

class FakeUsbDriver::Device final : public UsbSerialDevice {
public:
    explicit Device(FakeUsbDriver& driver) : driver_(driver) {}

    int setDataCharacteristics(int wordLength, int stopBitsCode, int parity) override
    {
        return driver_.apply(Call::SetDataCharacteristics, [&](Settings& s) {
            s.wordLength = wordLength;
            s.stopBitsCode = stopBitsCode;
            s.parity = parity;
        });
    }

    int setFlowControl(int flowCode, std::uint8_t xon, std::uint8_t xoff) override
    {
        return driver_.apply(Call::SetFlowControl, [&](Settings& s) {
            s.flowCode = flowCode;
            s.xon = xon;
            s.xoff = xoff;
        });
    }

    int setTransferSizes(int inBytes, int outBytes) override
    {
        return driver_.apply(Call::SetTransferSizes, [&](Settings& s) {
            s.inTransferSize = inBytes;
            s.outTransferSize = outBytes;
        });
    }

    int setBaudRate(int baudRate) override
    {
        return driver_.apply(Call::SetBaudRate, [&](Settings& s) { s.baudRate = baudRate; });
    }

    int setTimeouts(int readMs, int writeMs) override
    {
        return driver_.apply(Call::SetTimeouts, [&](Settings& s) {
            s.readTimeoutMs = readMs;
            s.writeTimeoutMs = writeMs;
        });
    }

    int purge(int mask) override
    {
        // The mask is recorded whatever its bits, but the unit loses its pending bytes only for
        // the receive bit and only if the call succeeded.
        const int result = driver_.apply(Call::Purge, [&](Settings& s) { s.purgeMasks.push_back(mask); });
        if (result == 0 && (mask & kPurgeReceive)) driver_.unit_.purgeReceive();
        return result;
    }

    int read(void* buffer, int count, int& bytesRead) override
    {
        bytesRead = 0;
        const int result = driver_.enter(Call::Read);
        if (result != 0) return result;
        // The driver's mutex is not held here, so other threads can use the driver while this read
        // waits. A time-out is no failure: the result is 0 with bytesRead below count.
        const int got = driver_.unit_.deliver(static_cast<std::uint8_t*>(buffer), count, readTimeout());
        // Bytes copied before the unit vanished are not reported; bytesRead stays 0.
        if (got < 0) return kVanished;
        bytesRead = got;
        return 0;
    }

    int write(const void* buffer, int count, int& bytesWritten) override
    {
        bytesWritten = 0;
        const int result = driver_.enter(Call::Write);
        if (result != 0) return result;
        driver_.unit_.receive(static_cast<const std::uint8_t*>(buffer), count);
        bytesWritten = count;
        return 0;
    }

    int close() override { return driver_.enter(Call::Close); }

private:
    std::chrono::milliseconds readTimeout() const
    {
        // A time-out of 0 is kept, so the read takes what is due and returns; only the unset -1,
        // or another negative value, becomes 5000 ms.
        const int ms = driver_.settings().readTimeoutMs;
        return std::chrono::milliseconds(ms < 0 ? kDriverDefaultTimeoutMs : ms);
    }

    FakeUsbDriver& driver_;
};

FakeUsbDriver::FakeUsbDriver(SimulatedUnit& unit, std::vector<std::uint32_t> identifiers)
    : unit_(unit), identifiers_(std::move(identifiers))
{
}

// Affects later listings and opens only; an open device never looks at the identifiers again.
void FakeUsbDriver::setDevices(std::vector<std::uint32_t> identifiers)
{
    std::lock_guard lock(mutex_);
    identifiers_ = std::move(identifiers);
}

void FakeUsbDriver::failCall(Call call, int code)
{
    std::lock_guard lock(mutex_);
    failures_[static_cast<std::size_t>(call)] = code;
}

FakeUsbDriver::Settings FakeUsbDriver::settings() const
{
    std::lock_guard lock(mutex_);
    return settings_;
}

int FakeUsbDriver::callCount(Call call) const
{
    std::lock_guard lock(mutex_);
    return calls_[static_cast<std::size_t>(call)];
}

int FakeUsbDriver::enter(Call call)
{
    std::lock_guard lock(mutex_);
    ++calls_[static_cast<std::size_t>(call)];
    // A scripted code wins over the vanished-device one, and the refused call has already been
    // counted.
    if (const int failure = failures_[static_cast<std::size_t>(call)]; failure != 0) return failure;
    // Listing still succeeds without the unit, so callers see an empty list instead of an error.
    const bool listing = call == Call::CreateDeviceList || call == Call::GetDeviceList;
    return !listing && unit_.isUnplugged() ? kVanished : 0;
}

template <class Apply>
int FakeUsbDriver::apply(Call call, Apply change)
{
    // enter() must return before the lock below is taken: it locks the same mutex, which is not
    // recursive.
    const int result = enter(call);
    if (result == 0) {
        std::lock_guard lock(mutex_);
        change(settings_);
    }
    return result;
}

int FakeUsbDriver::createDeviceList(int& count)
{
    count = 0;
    const int result = enter(Call::CreateDeviceList);
    if (result != 0) return result;
    std::lock_guard lock(mutex_);
    count = unit_.isUnplugged() ? 0 : static_cast<int>(identifiers_.size());
    return 0;
}

int FakeUsbDriver::getDeviceList(std::vector<std::uint32_t>& identifiers)
{
    identifiers.clear();
    const int result = enter(Call::GetDeviceList);
    if (result != 0) return result;
    std::lock_guard lock(mutex_);
    if (!unit_.isUnplugged()) identifiers = identifiers_;
    return 0;
}

std::unique_ptr<UsbSerialDevice> FakeUsbDriver::openByIndex(int index, int& result)
{
    result = enter(Call::OpenByIndex);
    if (result != 0) return nullptr;
    std::lock_guard lock(mutex_);
    // The list may have shrunk since the caller read it. With one identifier, index 1 fails as a
    // vanished device.
    if (index < 0 || static_cast<std::size_t>(index) >= identifiers_.size()) {
        result = kVanished;
        return nullptr;
    }
    // Each open starts from unset values and an empty purge history; call counts and scripted
    // failures carry over.
    settings_ = Settings{};
    settings_.openedIndex = index;
    return std::make_unique<Device>(*this);
}

}  // namespace unitsim
