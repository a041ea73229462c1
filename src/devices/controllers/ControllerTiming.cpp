/*
 * Keeps one timing record for the whole process, built on first use and overwritten in place when
 * replaced.
 */
#include "devices/controllers/ControllerTiming.h"

namespace {

ControllerTiming& processTiming()
{
    static ControllerTiming timing;
    return timing;
}

}  // namespace

const ControllerTiming& defaultControllerTiming()
{
    return processTiming();
}

void setDefaultControllerTiming(const ControllerTiming& timing)
{
    processTiming() = timing;
}
