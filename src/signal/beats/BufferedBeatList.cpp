/*
 * Keeps beats as packed records of one size and maps list indices to ring slots, so dropping the
 * oldest beat advances start_ and moves no record.
 */
#include "signal/beats/BufferedBeatList.h"

#include <cassert>

#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"

TBufferedBeatList::TBufferedBeatList(TSignal* signal, int capacity)
    : signal_(signal),
      leadCount_(signal != nullptr ? signal->getChannelCount() : 0),
      capacity_(capacity),
      ring_(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(TBeat::recordSize(leadCount_)))
{
    assert(capacity > 0);
}

std::size_t TBufferedBeatList::recordOffset(int listIndex) const
{
    // With capacity 4 and start_ 3, list index 2 lands in slot 5 % 4 = 1.
    const auto ringIndex = static_cast<std::size_t>((start_ + listIndex) % capacity_);
    return ringIndex * static_cast<std::size_t>(TBeat::recordSize(leadCount_));
}

bool TBufferedBeatList::getBeat(int index, TBeat& out) const
{
    if (index < 0 || index >= count_) return false;
    out.unpack(ring_.data() + recordOffset(index), leadCount_);
    out.setSource(index, signal_);
    return true;
}

int TBufferedBeatList::addBeat(const TBeat& beat)
{
    // In a full ring the offset of count_ wraps round to the oldest record, so the pack must come
    // before start_ moves on.
    beat.pack(ring_.data() + recordOffset(count_), leadCount_);
    if (count_ < capacity_) {
        ++count_;
    } else {
        start_ = (start_ + 1) % capacity_;
        ++dropped_;
    }
    return count_ - 1;
}
