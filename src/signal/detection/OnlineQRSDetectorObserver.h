#pragma once
// Told of every beat the on-line QRS detector appends to its beat list, just
// after the append, with the appended beat (its id set). Beats the detector
// drops are never announced; a beat appended as discarded (class code -1) is.
// The detector does not own its observers; an observer may add or remove
// observers of the same detector, itself included, while it is being told
// (ObserverList.h).

#include "platform/ListedObserver.h"

class TBeat;
class TOnlineQRSDetector;

class IOnlineQRSDetectorObserver : public ListedObserver {
public:
    virtual void beatDetected(TOnlineQRSDetector* detector, const TBeat& beat) = 0;

protected:
    ~IOnlineQRSDetectorObserver() = default;
};
