#include "ui/session/PacemakerAdapterMonitor.h"

#include "session/ErgoManager.h"

TPacemakerAdapterMonitor::TPacemakerAdapterMonitor(TErgoManager* manager)
    : pulses_(manager->getPacemakerPulses()), secondsPerSample_(1.0 / manager->getSignal()->getSampleRate())
{
}
