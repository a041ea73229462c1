#pragma once
// The live beat list of a test: a ring of packed beat records in memory, one
// allocation of capacity records. Once full, every new beat overwrites the
// oldest: the count stays at capacity, every index drops by one and the last
// index is always the newest beat. The ids stay: the list counts the beats it
// has dropped (getFirstId), so a beat is found by id (getBeatById) for as
// long as the ring holds it. Beats are never rewritten in place:
// updateBeat, discardBeat and restoreBeat do nothing.

#include <cstddef>

#include "platform/ZeroedArray.h"
#include "signal/beats/BeatList.h"

class TBufferedBeatList : public TBeatList {
public:
    // capacity > 0; the record size is fixed by the signal's channel count now.
    TBufferedBeatList(TSignal* signal, int capacity);

    TSignal* getSignal() const override { return signal_; }
    int getCount() const override { return count_; }
    bool getBeat(int index, TBeat& out) const override;
    int getFirstId() const override { return dropped_; }
    // The new beat's index: capacity - 1 once the ring is full.
    int addBeat(const TBeat& beat) override;
    void updateBeat(const TBeat&) override {}
    void discardBeat(int) override {}
    void restoreBeat(int) override {}

private:
    // Byte offset of list index i (0 <= i <= count) in the ring.
    std::size_t recordOffset(int listIndex) const;

    TSignal* signal_;
    int leadCount_;
    int capacity_;
    int start_ = 0;  // ring index of the oldest beat
    int count_ = 0;
    int dropped_ = 0;  // beats overwritten so far: the id of the oldest
    ZeroedArray<unsigned char> ring_;  // a test fills a fraction of it
};
