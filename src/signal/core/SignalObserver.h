#pragma once
// Follows a signal that grows: a derived signal (resampled, filtered) registers
// with its source and extends its own counts when told. The signal never owns
// its observers; either may go first (ObserverList.h).

#include "platform/ListedObserver.h"

class TSignalObserver : public ListedObserver {
public:
    // The observed signal has appended samples (called once per append call,
    // also for a call that appended none).
    virtual void signalUpdated() = 0;

protected:
    ~TSignalObserver() = default;
};
