#pragma once
// What the protocol side of a live test tells the stress-test manager, which
// passes it on to its own observers. Called on the main thread, from inside
// the operation that caused it.

#include "session/ErrorReport.h"

class IProtocolObserver : public IErrorReport {
public:
    virtual void protocolStart() = 0;
    // After every stage change, and when the protocol ends.
    virtual void stageChange() = 0;
    // Once the protocol has ended and the summary results are stored.
    virtual void protocolEnd() = 0;

protected:
    ~IProtocolObserver() = default;
};
