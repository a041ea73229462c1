#pragma once
// The waits of the serial controllers: the pause between two attempts of a
// command, the port's read and write time-outs and the period of a frame
// sender. Tests shorten them to run the same exchanges without waiting out a
// machine's seconds.

#include "platform/SerialPort.h"

struct ControllerTiming {
    int pauseMs = 500;
    SerialTimeouts timeouts{100, 5000, 100, 5000};
    int framePeriodMs = 100;
};

// The timing of the controllers the factory makes; a test may replace it (and put it back).
const ControllerTiming& defaultControllerTiming();
void setDefaultControllerTiming(const ControllerTiming& timing);
