#pragma once
// The ordered beats of one recording, read by index and searched by time.
// Beats are kept in ascending time order. Reads answer false for an index
// outside the list and leave the output beat as it was; nothing here throws.

class TBeat;
class TSignal;

class TBeatList {
public:
    virtual ~TBeatList() = default;

    virtual TSignal* getSignal() const = 0;
    virtual int getCount() const = 0;
    // out = the beat at index (its id = index); false when index < 0 or >= count.
    virtual bool getBeat(int index, TBeat& out) const = 0;
    virtual bool getNextBeat(int index, TBeat& out) const;      // getBeat(index + 1)
    virtual bool getPreviousBeat(int index, TBeat& out) const;  // getBeat(index - 1)
    virtual bool getFirstBeat(TBeat& out) const;
    virtual bool getLastBeat(TBeat& out) const;
    // Appends; returns the new beat's index, or -1 when the beat could not be
    // stored (the list is then as it was).
    virtual int addBeat(const TBeat& beat) = 0;
    // Rewrites the stored beat at beat.getId().
    virtual void updateBeat(const TBeat& beat) = 0;
    // Stored class code -1: the beat reads back as not valid.
    virtual void discardBeat(int index) = 0;
    // Stored class code 0: valid and unclassified.
    virtual void restoreBeat(int index) = 0;

    // Binary searches; every probe is read into out. A miss answers false and
    // leaves in out the last beat probed (untouched for an empty list).
    // The beat whose span [time, time + duration) holds t.
    bool findBeatAt(double t, TBeat& out) const;
    // The first beat whose time is after t.
    bool findNextBeat(double t, TBeat& out) const;
    // The last beat whose time is before t.
    bool findPreviousBeat(double t, TBeat& out) const;
};
