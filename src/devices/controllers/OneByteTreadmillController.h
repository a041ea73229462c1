#pragma once
// The treadmills of the shared one-byte command set: check 0xC0, start 0xA1,
// stop 0xAA then 0xA2, speed 0xA3 and incline 0xA4 each with four ASCII
// digits, every command answered by one byte (the check by two). The kinds
// differ in the speed they send, the check digits they accept and their trace
// lines.

#include <string>

#include "devices/controllers/SerialController.h"

struct OneByteKind {
    PortTraceStyle portStyle;
    const char* acceptedCheckDigits;  // the second check byte may be any of these
    int (*speedValue)(double kmPerHour);
    CommandLines check, start, stopFirst, stopSecond, speed, incline;
    // The line for a target name that is neither "speed" nor "incline"; "%s" stands for the name.
    const char* invalidName;
};

class OneByteTreadmillController : public SerialController {
public:
    ~OneByteTreadmillController() override;

    bool check() override;
    // Speed 0, incline 0, then 0xA1, up to the first command refused or unanswered.
    bool start() override;
    // Fails at once, without 0xA2, when three attempts of 0xAA bring no 0xBA.
    bool stop() override;
    bool apply() override;
    bool setParam(const char* name, double value) override;

    // trunc(percent * 10) in steps of 5, never below 0 nor above 9999.
    static int inclineValue(double percent);

protected:
    OneByteTreadmillController(const OneByteKind& kind, const char* port, const ControllerTiming& timing);

private:
    bool command(std::uint8_t code, const std::string& digits, const CommandLines& lines);

    const OneByteKind& kind_;
};

class TChallengerStressTrakController : public OneByteTreadmillController {
public:
    explicit TChallengerStressTrakController(const char* port,
                                             const ControllerTiming& timing = defaultControllerTiming());
    static int speedValue(double kmPerHour);
};

class TParkerTreadmillControllerV2 : public OneByteTreadmillController {
public:
    explicit TParkerTreadmillControllerV2(const char* port, const ControllerTiming& timing = defaultControllerTiming());
    static int speedValue(double kmPerHour);
};

class TTrackmasterTreadmillController : public OneByteTreadmillController {
public:
    explicit TTrackmasterTreadmillController(const char* port,
                                             const ControllerTiming& timing = defaultControllerTiming());
    static int speedValue(double kmPerHour);
};
