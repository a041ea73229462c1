#pragma once
// The walks over a beat list that the ECG controls share: the beats in a
// stretch of the recording, and the valid beat next to another.

#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"

namespace displays {

// The first valid beat after (forward) or before the beat id; false when there is none.
bool neighbourValidBeat(const TBeatList& beats, int id, bool forward, TBeat& out);

// Visits, in order, each beat from the one at `from` (or the next after it)
// to the last that starts before `to`. A list that never ends its walk
// stops after as many beats as it counts.
template <typename Visit>
void forEachBeatBetween(const TBeatList& beats, double from, double to, Visit visit)
{
    TBeat beat;
    if (!beats.findBeatAt(from, beat) && !beats.findNextBeat(from, beat)) return;
    for (int guard = 0; beat.getTime() < to && guard <= beats.getCount(); ++guard) {
        visit(beat);
        if (!beats.getNextBeat(beat.getId(), beat)) return;
    }
}

}  // namespace displays
