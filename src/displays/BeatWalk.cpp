/*
 * Steps over invalid beats until a valid one turns up, with a bound on the reads so that a
 * circular list still ends.
 */
#include "displays/BeatWalk.h"

namespace displays {

bool neighbourValidBeat(const TBeatList& beats, int id, bool forward, TBeat& out)
{
    for (int guard = 0; guard <= beats.getCount(); ++guard) {
        const bool read = forward ? beats.getNextBeat(id, out) : beats.getPreviousBeat(id, out);
        if (!read) return false;
        if (out.isValid()) return true;
        id = out.getId();
    }
    return false;
}

}  // namespace displays
