/*
 * Waits on the steady clock, so setting the system time cannot shift a deadline.
 */
#include "devices/ReplayClock.h"

#include <thread>

void SteadyReplayClock::sleepUntil(TimePoint deadline)
{
    std::this_thread::sleep_until(deadline);
}
