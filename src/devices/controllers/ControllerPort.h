#pragma once
// The serial port of a controller or of a frame sender, with its five members:
// opening it with the fixed settings (8 data bits, no parity, one stop bit,
// queues of 256 bytes, the time-outs of the timing record), the port error,
// closing, reading and writing. Their trace lines differ between the kinds'
// families and are chosen by the style given at construction.

#include <string>

#include "platform/SerialPort.h"

enum class PortTraceStyle {
    Announced,          // "Abriendo Puerto" and "Cerrando Puerto", no step or read lines
    Stepwise,           // a line per failing step and per short read or write
    StepwiseBareError,  // as Stepwise, the port error traced as the system's text alone
    FrameSender,        // a line when the device cannot be opened and one after a complete open, failed writes
};

class ControllerPort {
public:
    ControllerPort(std::string name, int baudRate, PortTraceStyle style, const SerialTimeouts& timeouts);
    ControllerPort(const ControllerPort&) = delete;
    ControllerPort& operator=(const ControllerPort&) = delete;

    // Nothing when already open; a failing step throws the port error, the port closed again.
    void openPort();
    [[noreturn]] void throwPortError();
    void closePort();
    int readBytes(void* buffer, int count);
    int writeBytes(const void* buffer, int count);
    // Discards both queues.
    void purge();
    // Waits, within the write time-out, until the written bytes have left the port.
    bool drain();

    const std::string& name() const { return name_; }
    static void trace(const std::string& text);

private:
    bool stepwise() const { return style_ == PortTraceStyle::Stepwise || style_ == PortTraceStyle::StepwiseBareError; }
    bool stepFails(bool succeeded, const char* line);

    std::string name_;
    int baudRate_;
    PortTraceStyle style_;
    SerialTimeouts timeouts_;
    SerialPort port_;
};
