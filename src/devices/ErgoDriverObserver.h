#pragma once
// What the driver thread tells its observers, always on the main thread.

#include <string>

#include "platform/ListedObserver.h"

class ErgoDriver;

class ErgoDriverObserver : public ListedObserver {
public:
    // A block was appended to the signal.
    virtual void newData(ErgoDriver* driver) = 0;
    // A pacemaker pulse at that frame number (the sample index since the unit started).
    virtual void pacemakerPulse(ErgoDriver* driver, int sample) = 0;
    // The source failed.
    virtual void communicationError(ErgoDriver* driver) = 0;
    // An error text to show; the driver itself never sends one.
    virtual void errorMessage(ErgoDriver* driver, const std::string& text) = 0;

protected:
    ~ErgoDriverObserver() = default;
};
