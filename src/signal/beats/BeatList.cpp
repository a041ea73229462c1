/*
 * Answers id lookups, neighbour steps and time searches through the virtual getBeat, getCount and
 * getFirstId alone, so they work alike over any storage. The searches halve an index range and use
 * the caller's beat as probe buffer.
 */
#include "signal/beats/BeatList.h"

#include "signal/beats/Beat.h"

bool TBeatList::getBeatById(int id, TBeat& out) const
{
    const int first = getFirstId();
    // With a first id of 100, id 103 is read at index 3; an id past the newest beat is refused by
    // getBeat.
    if (id < first || !getBeat(id - first, out)) return false;
    out.setSource(id, out.getSignal());
    return true;
}

bool TBeatList::getNextBeat(int index, TBeat& out) const
{
    return getBeat(index + 1, out);
}

bool TBeatList::getPreviousBeat(int index, TBeat& out) const
{
    return getBeat(index - 1, out);
}

bool TBeatList::getFirstBeat(TBeat& out) const
{
    return getBeat(0, out);
}

bool TBeatList::getLastBeat(TBeat& out) const
{
    return getBeat(getCount() - 1, out);
}

bool TBeatList::findBeatAt(double t, TBeat& out) const
{
    int lo = 0;
    int hi = getCount() - 1;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        getBeat(mid, out);
        if (t < out.getTime()) {
            hi = mid - 1;
        } else if (t >= out.getTime() + out.getDuration()) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

bool TBeatList::findNextBeat(double t, TBeat& out) const
{
    int lo = 0;
    int hi = getCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        getBeat(mid, out);
        if (t < out.getTime()) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    // Only an empty list ends with lo and hi apart (0 and -1). Otherwise one candidate is left,
    // possibly the last beat, which no probe has compared with t.
    if (lo != hi) return false;
    getBeat(lo, out);
    return t < out.getTime();
}

bool TBeatList::findPreviousBeat(double t, TBeat& out) const
{
    int lo = 0;
    int hi = getCount() - 1;
    while (lo < hi) {
        // Rounding up keeps mid above lo: with lo 3 and hi 4, rounding down would probe 3 again
        // and lo = mid would loop forever.
        const int mid = (lo + hi + 1) / 2;
        getBeat(mid, out);
        if (t <= out.getTime()) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    if (lo != hi) return false;
    getBeat(lo, out);
    return t > out.getTime();
}
