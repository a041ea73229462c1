#pragma once
// The ordered beats of one recording, read by index and searched by time.
// Beats are kept in ascending time order. Reads answer false for an index
// outside the list and leave the output beat as it was; nothing here throws.
//
// A beat's id is its number in the recording. A list that keeps every beat
// of the recording holds beat id at index id; one that drops its oldest
// beats (the live ring, TBufferedBeatList) holds it at id - getFirstId().
// A beat read by index carries its index as id, which is what the index
// walks (getNextBeat(beat.getId()), ...) go on; whoever keeps ids (the beat
// classes) looks them up with getBeatById.

class TBeat;
class TSignal;

class TBeatList {
public:
    virtual ~TBeatList() = default;

    virtual TSignal* getSignal() const = 0;
    virtual int getCount() const = 0;
    // out = the beat at index (its id = index); false when index < 0 or >= count.
    virtual bool getBeat(int index, TBeat& out) const = 0;
    // The id of the beat at index 0: 0 unless the list drops its oldest beats.
    virtual int getFirstId() const { return 0; }
    // out = the beat with that id (its id = id); false, out as it was, when
    // the list does not hold it (never did, or has dropped it).
    bool getBeatById(int id, TBeat& out) const;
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
