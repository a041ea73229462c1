#pragma once
// The pacemaker pulses of a recording, as a display control reads them. The
// owner implements it and keeps it alive while a control holds it; nobody
// deletes it through this interface.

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
