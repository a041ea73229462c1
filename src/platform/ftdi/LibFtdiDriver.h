#pragma once
// The USB-serial driver over libftdi1: the devices of the library's default
// FTDI vendor and product ids, each identified as vendor << 16 | product.
// Opening a device detaches the kernel's serial driver from it.

#include "platform/UsbSerialDriver.h"

struct ftdi_context;
struct ftdi_device_list;

class LibFtdiDriver final : public UsbSerialDriver {
public:
    // What a call answers when libusb cannot start at all.
    static constexpr int kNoUsb = -1;

    LibFtdiDriver() = default;
    ~LibFtdiDriver() override;
    LibFtdiDriver(const LibFtdiDriver&) = delete;
    LibFtdiDriver& operator=(const LibFtdiDriver&) = delete;

    int createDeviceList(int& count) override;
    int getDeviceList(std::vector<std::uint32_t>& identifiers) override;
    std::unique_ptr<UsbSerialDevice> openByIndex(int index, int& result) override;

private:
    void freeList();

    ftdi_context* listContext_ = nullptr;
    ftdi_device_list* list_ = nullptr;
    int listCount_ = 0;
};
