#pragma once
// A beat list held in memory that keeps what updateBeat writes, counts the
// writes, and can be told that some beats cannot be read (as a damaged beat
// file answers).

#include <set>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"

class MemoryBeatList final : public TBeatList {
public:
    explicit MemoryBeatList(TSignal* signal) : signal_(signal) {}

    TSignal* getSignal() const override { return signal_; }
    int getCount() const override { return static_cast<int>(beats_.size()); }
    bool getBeat(int index, TBeat& out) const override
    {
        if (index < 0 || index >= getCount() || unreadable.contains(index)) return false;
        out = beats_[static_cast<std::size_t>(index)];
        return true;
    }
    int addBeat(const TBeat& beat) override
    {
        beats_.push_back(beat);
        beats_.back().setSource(getCount() - 1, signal_);
        return getCount() - 1;
    }
    void updateBeat(const TBeat& beat) override
    {
        writes.push_back(beat.getId());
        if (beat.getId() >= 0 && beat.getId() < getCount()) beats_[static_cast<std::size_t>(beat.getId())] = beat;
    }
    void discardBeat(int index) override { beats_.at(static_cast<std::size_t>(index)).setClassId(-1); }
    void restoreBeat(int index) override { beats_.at(static_cast<std::size_t>(index)).setClassId(0); }

    // The stored class code of a beat.
    int classIdOf(int index) const { return beats_.at(static_cast<std::size_t>(index)).getClassId(); }

    std::vector<int> writes;   // ids given to updateBeat, in order
    std::set<int> unreadable;  // ids getBeat answers false for

private:
    TSignal* signal_;
    std::vector<TBeat> beats_;
};
