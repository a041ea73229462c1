#pragma once
// What every controller on a serial port shares: opening the port with the
// fixed settings, the port error, reading and writing with their trace lines,
// and one command exchange (discard both queues, up to three attempts, a pause
// after a failed one). The trace lines differ between the kinds' families and
// are chosen by the style given at construction.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/ErgoController.h"
#include "platform/SerialPort.h"

using CommandBytes = std::vector<std::uint8_t>;

enum class PortTraceStyle {
    Announced,          // "Abriendo Puerto" and "Cerrando Puerto", no step or read lines
    Stepwise,           // a line per failing step and per short read or write
    StepwiseBareError,  // as Stepwise, the port error traced as the system's text alone
};

// Trace lines of one command, null where the kind writes none.
struct CommandLines {
    const char* perAttempt = nullptr;
    const char* accepted = nullptr;
    const char* refused = nullptr;
    const char* failed = nullptr;
};

class SerialController : public TErgoController {
public:
    static constexpr int kAttempts = 3;

protected:
    SerialController(std::string portName, int baudRate, PortTraceStyle style, const ControllerTiming& timing);

    // Opens the port, then closes it and throws the kind's text when the machine does not answer check().
    void openAndCheck();
    void openPort();
    [[noreturn]] void throwPortError();
    void closePort();
    int readBytes(void* buffer, int count);
    int writeBytes(const void* buffer, int count);

    struct Exchange {
        CommandBytes command;
        int answerSize = 1;
        std::function<bool(const CommandBytes& answer)> accepts;
        CommandLines lines;
        bool retryOnRefusal = false;   // a refused answer counts as a failed attempt
        bool pauseAfterEvery = false;  // pause after the accepting attempt too
        bool purgeFirst = true;
    };
    // Accepted or refused by the first answered attempt (unless retryOnRefusal); false after three failures.
    bool exchange(const Exchange& exchange);
    void purgeQueues();
    void pause() const;
    static void trace(const std::string& text);

    const std::string& portName() const { return portName_; }

private:
    bool stepFails(bool succeeded, const char* line);

    std::string portName_;
    int baudRate_;
    PortTraceStyle style_;
    ControllerTiming timing_;
    SerialPort port_;
};
