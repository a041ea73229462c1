#pragma once
// The acquisition unit's USB transport over a USB-serial driver. The setters
// only store; open picks the device, opens it, validates the settings and
// applies them in order:
//   1. builds the driver's device list                     -10206
//   2. reads the list                                      -10207
//   3. no device                                           -10201
//   4. chooses the entry of the remembered identifier, or the first one,
//      whose identifier is then remembered; a remembered identifier that no
//      entry has opens nothing, and the steps below fail on the unopened device
//   5. opens it by its index                               -10208
//   6. word length 7 or 8                                  -10202
//      stop bits 1 or 2                                    -10203
//      parity 0 none, 1 odd, 2 even, 3 mark, 4 space       -10204
//      flow 0 none, 1 RTS/CTS, 2 DTR/DSR, 3 XON/XOFF       -10205
//   7. data characteristics                                -10214
//   8. flow control                                        -10215
//   9. USB transfer sizes                                  -10216
//  10. baud rate                                           -10217
//  11. time-outs                                           -10213
// Then write -10209, read -10210, purges -10212, close -10211, each one call
// of the driver; on an unopened transport they fail without calling it.

#include <cstdint>
#include <memory>

#include "devices/ConnectionBase.h"
#include "platform/UsbSerialDriver.h"

class FTDIConnection final : public ConnectionBase {
public:
    static constexpr int kDefaultTimeoutMs = 3000;
    static constexpr int kDefaultInTransferSize = 512;
    static constexpr int kDefaultOutTransferSize = 0;  // the driver's own

    // The driver is not owned and must outlive the transport.
    explicit FTDIConnection(UsbSerialDriver& driver);

    void setParity(int parity) { parity_ = parity; }
    void setWordLength(int wordLength) { wordLength_ = wordLength; }
    void setStopBits(int stopBits) { stopBits_ = stopBits; }
    void setFlowControl(int flowControl) { flowControl_ = flowControl; }
    void setBaudRate(int baudRate) { baudRate_ = baudRate; }
    void setReadTimeout(int milliseconds) { readTimeoutMs_ = milliseconds; }
    void setWriteTimeout(int milliseconds) { writeTimeoutMs_ = milliseconds; }
    void setUSBParameters(int inTransferSize, int outTransferSize);

    int write(const void* buf, int n, int* written) override;
    int read(void* buf, int n, int* read) override;
    int purgeInput() override;
    int purgeOutput() override;
    int open() override;
    int close() override;

    // The identifier of the device opened first, vendor << 16 | product; 0 while none.
    std::uint32_t getRememberedIdentifier() const;

private:
    // Steps 6 to 11 of open on the chosen device (null when none was opened).
    int applySettings();

    UsbSerialDriver& driver_;
    std::unique_ptr<UsbSerialDevice> handle_;
    int parity_ = 0;
    int wordLength_ = 8;
    int stopBits_ = 1;
    int flowControl_ = 0;
    int readTimeoutMs_ = kDefaultTimeoutMs;
    int writeTimeoutMs_ = kDefaultTimeoutMs;
    std::uint16_t rememberedHigh_ = 0;
    std::uint16_t rememberedLow_ = 0;
    int baudRate_ = 9600;
    std::uint8_t xon_ = 0;
    std::uint8_t xoff_ = 0;
    int inTransferSize_ = kDefaultInTransferSize;
    int outTransferSize_ = kDefaultOutTransferSize;
};

// The acquisition unit's settings, in the order the workstation has always
// given them: 8 data bits, 1 stop bit, no flow control, no parity, 312500
// baud, transfer sizes 512 / the driver's own, 3000-ms time-outs.
void configureAsTheMainWindowDoes(FTDIConnection& connection);
