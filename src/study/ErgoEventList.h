#pragma once
// The events of a study, in the order they were added. The list owns its
// events.

class TErgoEvent;

class TErgoEventList {
public:
    virtual ~TErgoEventList() = default;

    virtual int getCount() const = 0;
    // Null when i is outside [0, count).
    virtual TErgoEvent* getEvent(int i) const = 0;
    // Appends a new event whose index is the old count, for the caller to fill.
    virtual TErgoEvent* addEvent() = 0;
    // Removes and deletes the event at i; later events move down and keep
    // their index fields. An i outside [0, count) is ignored.
    virtual void deleteEvent(int i) = 0;
    // Writes the list to its store; false when it could not (the store keeps
    // what it held before).
    virtual bool save() = 0;

protected:
    TErgoEventList() = default;
    TErgoEventList(const TErgoEventList&) = delete;
    TErgoEventList& operator=(const TErgoEventList&) = delete;
};
