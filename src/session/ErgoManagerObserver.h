#pragma once
// What the stress-test manager tells the live session window. Every call
// arrives on the main thread, inside the call that caused it (a block of the
// driver, a beat of the detector, a stage command); the observer may call the
// manager back, but never resets or deletes it from in here.

#include "platform/ListedObserver.h"

class TBeat;

class IErgoManagerObserver : public ListedObserver {
public:
    // After every processed block.
    virtual void newData() = 0;
    // For every valid beat: while recording a copy with the study's id and
    // times from the recording start, before it the live beat.
    virtual void newBeat(const TBeat& beat) = 0;
    virtual void protocolStart() = 0;
    // After every stage change, and when the protocol ends.
    virtual void stageChange() = 0;
    // Once the protocol has ended and the summary results are stored.
    virtual void protocolEnd() = 0;
    // A device, controller or study-write failure to show to the operator.
    virtual void errorMessage(const char* text) = 0;

protected:
    ~IErgoManagerObserver() = default;
};
