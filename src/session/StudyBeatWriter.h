#pragma once
// The beats a live test records into the study's beat list, in the order
// they come. A beat the list does not take (its file cannot be written) is
// kept, with every later one, and appended ahead of the next beat once
// writes work again, as the signal heals from its own count: beats found
// while the disk was full are not lost, and each lands at the index it was
// given when it came. Each failure goes to the write report. Main thread
// only.

#include <deque>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"

class StudyWriteReport;

class StudyBeatWriter {
public:
    // Neither is owned; both must outlive this.
    StudyBeatWriter(TBeatList& beats, StudyWriteReport& writeReport) : beats_(beats), writeReport_(writeReport) {}

    // The index the next beat gets: after the beats in the list and the kept ones.
    int nextIndex() const { return beats_.getCount() + static_cast<int>(kept_.size()); }
    // Keeps the beat after the others and appends the kept beats in order
    // until the list refuses one.
    void add(const TBeat& beat);

private:
    TBeatList& beats_;
    StudyWriteReport& writeReport_;
    std::deque<TBeat> kept_;
};
