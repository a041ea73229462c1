#pragma once
// A USB-serial driver without USB: a device list of chosen identifiers whose
// devices lead to a simulated unit. It keeps the settings as they were
// applied and the number of calls of each kind, answers any call with a
// scripted failure code on request, and once the unit is unplugged fails
// every call as libftdi does for a vanished device (and lists no device).
//
// Thread-safe, like the unit behind it.

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/UsbSerialDriver.h"
#include "unit-sim/SimulatedUnit.h"

namespace unitsim {

class FakeUsbDriver final : public UsbSerialDriver {
public:
    // An FTDI FT232R: vendor 0x0403, product 0x6001.
    static constexpr std::uint32_t kUnitIdentifier = 0x04036001;
    static constexpr int kVanished = -1;

    enum class Call {
        CreateDeviceList,
        GetDeviceList,
        OpenByIndex,
        SetDataCharacteristics,
        SetFlowControl,
        SetTransferSizes,
        SetBaudRate,
        SetTimeouts,
        Purge,
        Read,
        Write,
        Close,
    };
    static constexpr int kCallKinds = static_cast<int>(Call::Close) + 1;

    // What the opened device was given, -1 where nothing was.
    struct Settings {
        int openedIndex = -1;
        int wordLength = -1;
        int stopBitsCode = -1;
        int parity = -1;
        int flowCode = -1;
        int xon = -1;
        int xoff = -1;
        int inTransferSize = -1;
        int outTransferSize = -1;
        int baudRate = -1;
        int readTimeoutMs = -1;
        int writeTimeoutMs = -1;
        std::vector<int> purgeMasks;
    };

    explicit FakeUsbDriver(SimulatedUnit& unit, std::vector<std::uint32_t> identifiers = {kUnitIdentifier});

    void setDevices(std::vector<std::uint32_t> identifiers);
    // Every later call of that kind fails with code (0 lets it succeed again).
    void failCall(Call call, int code);
    Settings settings() const;
    int callCount(Call call) const;
    SimulatedUnit& unit() { return unit_; }

    int createDeviceList(int& count) override;
    int getDeviceList(std::vector<std::uint32_t>& identifiers) override;
    std::unique_ptr<UsbSerialDevice> openByIndex(int index, int& result) override;

private:
    class Device;

    // Counts the call; its scripted or vanished-device failure, else 0.
    int enter(Call call);
    template <class Apply>
    int apply(Call call, Apply change);

    SimulatedUnit& unit_;
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> identifiers_;
    std::array<int, kCallKinds> failures_{};
    std::array<int, kCallKinds> calls_{};
    Settings settings_;
};

}  // namespace unitsim
