#pragma once
// A serial port as the controllers of treadmills and ergometers use it: opened
// by its "COMn" name or a device path, exclusive, always raw (binary, no echo,
// no line editing), with read and write time-outs given as totals for a whole
// call, so a machine that is switched off or unplugged never blocks the caller
// longer than they allow.
//
// "COMn" is the device named under [Software\Ulvetta\Ostreline Zozodazavu\Ports]
// value "COMn" in the current user's registry file, else /dev/ttyS<n-1>; a name
// that starts with '/' is a device path. Each step reports failure by its
// result; errorText() then holds the system's text for the failing call.

#include <sys/types.h>
#include <termios.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct SerialTimeouts {
    // A call on n bytes waits at most multiplier * n + constant milliseconds for all of them.
    int readMultiplierMs = 0;
    int readConstantMs = 0;
    int writeMultiplierMs = 0;
    int writeConstantMs = 0;
};

// How a character is framed on the line.
struct SerialLineFormat {
    enum class Parity { None, Odd, Even, Mark, Space };
    int wordLength = 8;  // 5 to 8 data bits
    Parity parity = Parity::None;
    bool twoStopBits = false;
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The device a port name stands for; nullopt for a name that is neither "COMn" (n from 1) nor a path.
    static std::optional<std::string> devicePath(std::string_view name);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& errorText() const { return errorText_; }

    // Opens an existing device for reading and writing; a port that another holder has open fails as busy.
    bool open(std::string_view name);
    // The driver keeps its own queues: succeeds on an open port.
    bool setQueueSizes(int inputBytes, int outputBytes);
    // Reads the line settings the system reports, then writes them back raw with the baud rate, the format
    // (8 data bits, no parity, one stop bit unless given), the receiver on and the modem lines ignored; flow
    // control stays as reported. A baud rate or word length the system has no setting for fails.
    bool readLineSettings();
    bool writeLineSettings(int baudRate, const SerialLineFormat& format = {});
    bool setTimeouts(const SerialTimeouts& timeouts);
    enum class Queue { Input, Output, Both };
    // Discards what was received and not read, what was written and not sent, or both.
    bool purge(Queue queue = Queue::Both);
    // The number of bytes read or written within the time-out (fewer than asked when it ran out), or -1.
    int read(void* buffer, int count);
    int write(const void* buffer, int count);
    // Waits until what was written has left the port, at most the write constant time-out; false when it is
    // still queued then (a line held by flow control) or the port failed.
    bool drain();
    // Bytes received and not yet read, or -1.
    int inputCount();
    bool close();

    // Tests that drive a simulated machine hold a read's time-out until the machine has taken the bytes written to
    // it and answered, so a busy computer cannot turn an answer into a silence; the program sets none. The terminal
    // driver hands a machine's bytes to the port some time after the machine sent them, so the held read waits for
    // the bytes the machine has sent and the port has not taken. A held purge first lets the machine answer what was
    // written before it, as a machine that keeps the pauses between commands has, and lets those bytes land before
    // it drops them: an answer a busy computer delayed never passes for the answer to the next command.
    class ReadTimeoutHold {
    public:
        virtual ~ReadTimeoutHold() = default;
        virtual void written(const std::string& device, int count) = 0;
        // Bytes the port took from the device: read, or dropped by a purge.
        virtual void taken(const std::string& device, int count) = 0;
        // Returns once the machine on the device has answered what was written (a read that timed out, a purge).
        virtual void awaitAnswers(const std::string& device) = 0;
        // The bytes the machine on the device has sent that the port has not taken.
        virtual int onTheWay(const std::string& device) = 0;
    };
    static void setReadTimeoutHold(ReadTimeoutHold* hold);

private:
    bool fail();
    bool failWith(int error);
    int failedCount(int error);
    int waitFor(short events, long long deadlineMs);
    // Moves count bytes through call (given the bytes done so far), waiting for event until the deadline.
    int transfer(int count, long long deadlineMs, short event, const std::function<ssize_t(int done)>& call);
    // Reads up to count bytes until the deadline; the hold, if any, learns the bytes read.
    int receive(unsigned char* bytes, int count, long long deadlineMs, ReadTimeoutHold* hold);
    // Waits until count bytes have arrived, at most until the deadline.
    void awaitInput(int count, long long deadlineMs);

    int fd_ = -1;
    std::string device_;
    SerialTimeouts timeouts_;
    std::optional<termios> lineSettings_;
    std::string errorText_;
};
