#pragma once
// What every controller on a serial port shares: the port members with their
// trace lines (chosen by the style given at construction), the check at
// construction, and one command exchange (discard both queues, up to three
// attempts, a pause after a failed one).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/controllers/ControllerPort.h"
#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/ErgoController.h"

using CommandBytes = std::vector<std::uint8_t>;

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
    void closePort() { port_.closePort(); }
    int readBytes(void* buffer, int count) { return port_.readBytes(buffer, count); }
    int writeBytes(const void* buffer, int count) { return port_.writeBytes(buffer, count); }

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
    void purgeQueues() { port_.purge(); }
    void pause() const;
    static void trace(const std::string& text) { ControllerPort::trace(text); }

private:
    ControllerTiming timing_;
    ControllerPort port_;
};
