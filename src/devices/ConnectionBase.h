#pragma once
// A byte transport to a device: the acquisition unit on USB, or the replay of
// a recorded unit stream. Every operation returns 0 on success and a negative
// code of its transport on failure; byte counts come back through the
// out-parameters, and a read or write that succeeds may move fewer bytes than
// asked (time-out): callers compare the count themselves.
//
// Not safe for concurrent use: its user serialises the calls. Destroying a
// transport never closes it: its owner closes it first.

class ConnectionBase {
public:
    virtual ~ConnectionBase() = default;

    virtual int write(const void* buf, int n, int* written) = 0;
    virtual int read(void* buf, int n, int* read) = 0;
    // Discards received data not yet read.
    virtual int purgeInput() = 0;
    // Discards data not yet sent.
    virtual int purgeOutput() = 0;
    virtual int open() = 0;
    virtual int close() = 0;
    // True when the far end sends only as it is read (a replay), so a reader
    // may hold it back. A real unit streams at its own pace: a reader that
    // stops reading loses frames in the chip's small buffer.
    virtual bool canHoldBack() const { return false; }
    // True when bytes the far end sent may still be on their way after a
    // command (a unit on a wire), so a stop lets them arrive before it purges.
    // A replay hands over only what is read: nothing is ever in flight.
    virtual bool hasBytesInFlight() const { return true; }
};
