#pragma once
// The Parker treadmill in its first command set: check 0xC0, start 0xA2 sent
// three times then a memory reset, stop 0xA8 0xAA, and one frame carrying both
// speed and incline, so the controller keeps the last of each and always sends
// both.

#include "devices/controllers/SerialController.h"

class TParkerTreadmillController : public SerialController {
public:
    explicit TParkerTreadmillController(const char* port, const ControllerTiming& timing = defaultControllerTiming());
    ~TParkerTreadmillController() override;

    bool check() override;
    bool start() override;
    bool stop() override;
    bool apply() override;
    // Any name sends the frame; "speed" and "incline" change their stored value first.
    bool setParam(const char* name, double value) override;

    // Tenths of a mile per hour, 10..100.
    static int speedValue(double kmPerHour);
    // Tenths of a percent, 0..9999.
    static int inclineValue(double percent);

private:
    // The lowest speed until the first "speed" arrives.
    int speed_ = 10;
    int incline_ = 0;
};
