#pragma once
// The USB-serial driver the acquisition unit's transport talks through: a
// device list, open by index, and on an opened device the data
// characteristics, flow control, transfer sizes, baud rate, time-outs, purge,
// read, write and close. Every call returns 0 (or a count through an
// out-parameter) on success and a negative driver code on failure.
//
// Two implementations: libftdi1 for a real unit (platform/ftdi) and a fake
// with a simulated unit behind it for tests and tools (tools/unit-sim).

#include <cstdint>
#include <memory>
#include <vector>

// One opened device. Destroying it releases what it holds without the
// driver's close call: its owner closes it first.
class UsbSerialDevice {
public:
    static constexpr int kPurgeReceive = 1;
    static constexpr int kPurgeTransmit = 2;

    virtual ~UsbSerialDevice() = default;

    // wordLength 7 or 8; stopBitsCode 0 (one) or 2 (two); parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
    virtual int setDataCharacteristics(int wordLength, int stopBitsCode, int parity) = 0;
    // flowCode 0x0000 none, 0x0100 RTS/CTS, 0x0200 DTR/DSR, 0x0400 XON/XOFF with the two characters.
    virtual int setFlowControl(int flowCode, std::uint8_t xon, std::uint8_t xoff) = 0;
    // USB transfer sizes in bytes; 0 keeps the driver's own size.
    virtual int setTransferSizes(int inBytes, int outBytes) = 0;
    virtual int setBaudRate(int baudRate) = 0;
    virtual int setTimeouts(int readMs, int writeMs) = 0;
    // mask: kPurgeReceive, kPurgeTransmit or both.
    virtual int purge(int mask) = 0;
    // Waits for count bytes or the read time-out; a time-out is a success with fewer bytes.
    virtual int read(void* buffer, int count, int& bytesRead) = 0;
    virtual int write(const void* buffer, int count, int& bytesWritten) = 0;
    virtual int close() = 0;
};

class UsbSerialDriver {
public:
    virtual ~UsbSerialDriver() = default;

    // Builds the device list afresh and gives its number of entries.
    virtual int createDeviceList(int& count) = 0;
    // The 32-bit identifiers (vendor << 16 | product) of the list built last, in list order.
    virtual int getDeviceList(std::vector<std::uint32_t>& identifiers) = 0;
    // Opens entry index of the list built last; null with a negative code on failure.
    virtual std::unique_ptr<UsbSerialDevice> openByIndex(int index, int& result) = 0;
};
