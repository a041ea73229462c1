#pragma once
// A serial port as a byte transport, with the COM port settings of its
// owner: the parity code (0 none, 1 odd, 2 even, 3 mark, 4 space) and the
// stop-bits code (0 one, 1 one and a half, 2 two). open runs five steps:
//   1. opens the port, exclusive                           -10304
//   2. queue sizes (the driver keeps its own)              -10305
//   3. reads the port's line settings                      -10306
//   4. writes them with the baud rate, word length, parity
//      and stop bits; a setting the port cannot take fails -10307
//   5. the time-outs                                       -10308
// A step after the first that fails closes the port again, so a retry can
// have it. Then write -10301, read -10302, purges -10303, close -10309 and
// getInputCount -10310.
//
// The calls are serialised inside, so one thread may read while another
// writes. Destroying the transport closes its port.

#include <mutex>
#include <string>

#include "devices/ConnectionBase.h"
#include "platform/SerialPort.h"

class ComConnection final : public ConnectionBase {
public:
    static constexpr int kWriteFailed = -10301;
    static constexpr int kReadFailed = -10302;
    static constexpr int kPurgeFailed = -10303;
    static constexpr int kOpenFailed = -10304;
    static constexpr int kQueueSizesFailed = -10305;
    static constexpr int kReadStateFailed = -10306;
    static constexpr int kWriteStateFailed = -10307;
    static constexpr int kTimeoutsFailed = -10308;
    static constexpr int kCloseFailed = -10309;
    static constexpr int kInputCountFailed = -10310;

    static constexpr int kQueueBytes = 2000;
    // A read waits up to 10 s for all its bytes; a write 2 ms per byte plus 100 ms.
    static constexpr SerialTimeouts kTimeouts{0, 10000, 2, 100};

    explicit ComConnection(const SerialTimeouts& timeouts = kTimeouts);

    void setPort(const std::string& name) { portName_ = name; }
    void setBaudRate(int baudRate) { baudRate_ = baudRate; }
    void setParity(int parity) { parity_ = parity; }
    void setWordLength(int wordLength) { wordLength_ = wordLength; }
    void setStopBits(int stopBits) { stopBits_ = stopBits; }

    int write(const void* buf, int n, int* written) override;
    int read(void* buf, int n, int* read) override;
    int purgeInput() override;
    int purgeOutput() override;
    int open() override;
    int close() override;
    // Bytes received and not yet read, or -10310.
    int getInputCount();

private:
    // Steps 2 to 5 of open: 0 or the failing step's code.
    int configure();
    int transfer(int result, int* moved, int errorCode);

    std::mutex mutex_;
    std::string portName_;
    SerialPort port_;
    SerialTimeouts timeouts_;
    int baudRate_ = 9600;
    int parity_ = 0;
    int wordLength_ = 8;
    int stopBits_ = 0;
};
