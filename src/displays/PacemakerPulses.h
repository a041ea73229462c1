#pragma once
// The pacemaker pulses of a recording, as a display control reads them. The
// owner implements it and keeps it alive while a control holds it; nobody
// deletes it through this interface.

#include <algorithm>

class IPacemakerPulses {
public:
    virtual int count() = 0;
    // Whether the marks are to be drawn.
    virtual bool isVisible() = 0;
    // The owner's menus switch the marks; the controls never do.
    virtual void setVisible(bool visible) = 0;
    // Pulse i's time, seconds from the signal's first sample, ascending in i.
    virtual double time(int i) = 0;

protected:
    ~IPacemakerPulses() = default;
};

// Where a drawing starts looking for the pulses of a view that begins at
// startTime: a pulse at or shortly before it (the marks are then skipped
// until they reach the view).
inline int firstPulseNear(IPacemakerPulses& pulses, double startTime)
{
    int lo = 0;
    int hi = pulses.count() - 1;
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        if (pulses.time(mid) > startTime)
            hi = mid - 1;
        else
            lo = mid;
    }
    return std::max(lo, 0);
}
