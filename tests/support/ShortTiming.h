#pragma once
// The controllers' waits shortened, so tests run the same exchanges without waiting out a machine's seconds.

#include "devices/controllers/ControllerTiming.h"

constexpr ControllerTiming shortTiming(int pauseMs, SerialTimeouts timeouts,
                                       int framePeriodMs = ControllerTiming{}.framePeriodMs)
{
    ControllerTiming timing;
    timing.pauseMs = pauseMs;
    timing.timeouts = timeouts;
    timing.framePeriodMs = framePeriodMs;
    return timing;
}
