#pragma once
// The waits of the serial controllers: the pause between two attempts of a
// command, the port's read and write time-outs, the period of a frame
// sender and the Markete worker's. Tests shorten them to run the same
// exchanges without waiting out a machine's seconds.

#include "devices/ComConnection.h"
#include "platform/SerialPort.h"

// The Markete treadmill's worker: its cycle, how long a stop waits for it to end, and its port's time-outs.
struct MarketeTiming {
    static constexpr int kCycleMs = 1500;
    static constexpr int kStopWaitMs = 3000;
    int cycleMs = kCycleMs;
    int stopWaitMs = kStopWaitMs;
    SerialTimeouts portTimeouts = ComConnection::kTimeouts;
};

struct ControllerTiming {
    int pauseMs = 500;
    SerialTimeouts timeouts{100, 5000, 100, 5000};
    int framePeriodMs = 100;
    MarketeTiming markete;
};

// The timing of the controllers the factory makes; a test may replace it (and put it back).
const ControllerTiming& defaultControllerTiming();
void setDefaultControllerTiming(const ControllerTiming& timing);
