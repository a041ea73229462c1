/*
 * Stores beats as fixed-size records in a file, found by index. TBeat packs and unpacks the
 * record, whose size follows from the signal's channel count; the file calls go through record_,
 * one scratch buffer that the next call overwrites, except for class changes, which write only
 * their own four bytes. count_ bounds every index and grows only when a record has been written
 * whole.
 */
#include "signal/RawFileBeatList.h"

#include <climits>
#include <cstdint>

#include "platform/Exception.h"
#include "signal/Beat.h"
#include "signal/Signal.h"
#include "trace/Traza.h"

TRawFileBeatList::TRawFileBeatList(TSignal* signal, const char* fileName, int mode)
    : signal_(signal),
      leadCount_(signal != nullptr ? signal->getChannelCount() : 0),
      recordSize_(TBeat::recordSize(leadCount_)),
      file_(fileName, mode),
      record_(static_cast<std::size_t>(recordSize_))
{
    if (mode != RawFile::openMode) return;
    const std::int64_t size = file_.getSize();
    // The limit keeps the cast to int below from overflowing.
    if (size < 0 || size / recordSize_ > INT_MAX) throw Exception("error opening file");
    // With records of 100 bytes, a file of 250 bytes gives 2 beats, and the next addBeat() writes
    // at index 2.
    count_ = static_cast<int>(size / recordSize_);
    if (size % recordSize_ != 0)
        Traza::instancia()->imprimir(0, "beat file %s ends in part of a record, which is not read",
                                     file_.getName().c_str());
}

bool TRawFileBeatList::getBeat(int index, TBeat& out) const
{
    if (index < 0 || index >= count_) return false;
    if (!file_.readAt(recordOffset(index), record_.data(), record_.size())) return false;
    out.unpack(record_.data(), leadCount_);
    // Must follow unpack(), which resets the beat's id and signal.
    out.setSource(index, signal_);
    return true;
}

int TRawFileBeatList::addBeat(const TBeat& beat)
{
    beat.pack(record_.data(), leadCount_);
    // After a short write count_ stays as it was, so the next beat is written at the same offset.
    if (file_.writeAt(recordOffset(count_), record_.data(), record_.size()) != record_.size()) return -1;
    return count_++;
}

void TRawFileBeatList::updateBeat(const TBeat& beat)
{
    // The id is the index that getBeat() set; a beat with an id outside the list is ignored.
    const int index = beat.getId();
    if (index < 0 || index >= count_) return;
    beat.pack(record_.data(), leadCount_);
    file_.writeAt(recordOffset(index), record_.data(), record_.size());
}

void TRawFileBeatList::discardBeat(int index)
{
    // unpack() takes a negative class as not valid, so the beat keeps its place and index but
    // reads back as discarded.
    writeClassId(index, -1);
}

void TRawFileBeatList::restoreBeat(int index)
{
    // The class becomes 0 whatever it was before the discard.
    writeClassId(index, 0);
}

void TRawFileBeatList::writeClassId(int index, int classId)
{
    if (index < 0 || index >= count_) return;
    const auto bits = static_cast<std::uint32_t>(classId);
    // Fixed byte order, as unpack() reads it on any machine; -1 becomes four bytes of 255.
    const unsigned char littleEndian[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                           static_cast<unsigned char>(bits >> 16),
                                           static_cast<unsigned char>(bits >> 24)};
    file_.writeAt(recordOffset(index) + TBeat::recordClassIdOffset, littleEndian, sizeof littleEndian);
}
