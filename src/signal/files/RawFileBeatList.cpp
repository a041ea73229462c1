#include "signal/files/RawFileBeatList.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/Exception.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "trace/Traza.h"

namespace {

// Enough whole records per read that the calls cost little next to decoding
// the beats, few enough to stay in the cache.
constexpr int readAheadBytes = 64 * 1024;
// Records read around a read that jumps away from the ones read before it:
// about half a minute of beats.
constexpr int jumpReadRecords = 32;

}  // namespace

TRawFileBeatList::TRawFileBeatList(TSignal* signal, const char* fileName, int mode)
    : signal_(signal),
      leadCount_(signal != nullptr ? signal->getChannelCount() : 0),
      recordSize_(TBeat::recordSize(leadCount_)),
      file_(fileName, mode),
      record_(static_cast<std::size_t>(recordSize_)),
      maxReadAhead_(std::max(1, readAheadBytes / recordSize_)),
      readAhead_(static_cast<std::size_t>(maxReadAhead_) * static_cast<std::size_t>(recordSize_))
{
    if (mode != RawFile::openMode) return;
    const std::int64_t size = file_.getSize();
    if (size < 0 || size / recordSize_ > INT_MAX) throw Exception("error opening file");
    count_ = static_cast<int>(size / recordSize_);
    if (size % recordSize_ != 0)
        Traza::instancia()->imprimir(0, "beat file %s ends in part of a record, which is not read",
                                     file_.getName().c_str());
}

bool TRawFileBeatList::getBeat(int index, TBeat& out) const
{
    if (index < 0 || index >= count_) return false;
    if (index < readAheadFirst_ || index - readAheadFirst_ >= readAheadCount_) {
        if (!readAhead(index)) return false;
    }
    out.unpack(readAhead_.data() + recordOffset(index - readAheadFirst_), leadCount_);
    out.setSource(index, signal_);
    return true;
}

bool TRawFileBeatList::readAhead(int index) const
{
    // Reads since the last write: readAheadCount_ > 0.
    const bool reading = readAheadCount_ > 0;
    const bool forward = reading && index == readAheadFirst_ + readAheadCount_;
    const bool backward = reading && index == readAheadFirst_ - 1;
    // Doubling from one record keeps a read that alternates with writes, or a
    // short run of reads, at about the cost of reading its records alone.
    int records = std::min(2 * readAheadCount_, maxReadAhead_);
    readAheadCount_ = 0;
    if (!reading) return readRecords(index, 1);

    // Never past the records the file holds whole: a record missing from the
    // file fails alone, as it would without the read-ahead.
    const std::int64_t size = file_.getSize();
    const std::int64_t wholeRecords = size < 0 ? 0 : std::min<std::int64_t>(size / recordSize_, count_);
    if (index >= wholeRecords) return readRecords(index, 1);
    int first = index;
    if (forward) {
        records = static_cast<int>(std::min<std::int64_t>(records, wholeRecords - index));
    } else if (backward) {
        records = std::min(records, index + 1);
        first = index - records + 1;
    } else {
        // A jump among reads: the beats of a stretch are read again and again
        // (lead after lead, block after block), so the records on both sides
        // come along and the reads that go back or on from here find them.
        first = std::max(0, index - jumpReadRecords / 2);
        records = static_cast<int>(std::min<std::int64_t>(jumpReadRecords, wholeRecords - first));
    }
    return readRecords(first, records) || (records > 1 && readRecords(index, 1));
}

bool TRawFileBeatList::readRecords(int first, int records) const
{
    const std::size_t bytes = static_cast<std::size_t>(records) * static_cast<std::size_t>(recordSize_);
    if (!file_.readAt(recordOffset(first), readAhead_.data(), bytes)) return false;
    readAheadFirst_ = first;
    readAheadCount_ = records;
    return true;
}

int TRawFileBeatList::addBeat(const TBeat& beat)
{
    readAheadCount_ = 0;
    beat.pack(record_.data(), leadCount_);
    if (file_.writeAt(recordOffset(count_), record_.data(), record_.size()) != record_.size()) return -1;
    return count_++;
}

void TRawFileBeatList::updateBeat(const TBeat& beat)
{
    const int index = beat.getId();
    readAheadCount_ = 0;
    if (index < 0 || index >= count_) return;
    beat.pack(record_.data(), leadCount_);
    rewrite(index, 0, record_.data(), record_.size());
}

void TRawFileBeatList::discardBeat(int index)
{
    writeClassId(index, -1);
}

void TRawFileBeatList::restoreBeat(int index)
{
    writeClassId(index, 0);
}

void TRawFileBeatList::writeClassId(int index, int classId)
{
    readAheadCount_ = 0;
    if (index < 0 || index >= count_) return;
    const auto bits = static_cast<std::uint32_t>(classId);
    const unsigned char littleEndian[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                           static_cast<unsigned char>(bits >> 16),
                                           static_cast<unsigned char>(bits >> 24)};
    rewrite(index, TBeat::recordClassIdOffset, littleEndian, sizeof littleEndian);
}

void TRawFileBeatList::rewrite(int index, int offsetInRecord, const unsigned char* bytes, std::size_t size)
{
    Original* original = nullptr;
    if (originals_) {
        const auto [entry, first] = originals_->try_emplace(index);
        original = &entry->second;
        if (first) {
            original->record.resize(static_cast<std::size_t>(recordSize_));
            original->read = file_.readAt(recordOffset(index), original->record.data(), original->record.size());
        }
    }
    const std::size_t landed = file_.writeAt(recordOffset(index) + offsetInRecord, bytes, size);
    if (original != nullptr && landed > 0) original->reached = true;
}

void TRawFileBeatList::keepOriginals()
{
    originals_.emplace();
}

bool TRawFileBeatList::restoreOriginals()
{
    if (!originals_) return true;
    readAheadCount_ = 0;
    bool restored = true;
    for (const auto& [index, original] : *originals_) {
        const long long offset = recordOffset(index);
        if (!original.reached)
            file_.forgetUnwritten(offset, offset + recordSize_);
        else
            restored =
                original.read &&
                file_.writeAt(offset, original.record.data(), original.record.size()) == original.record.size() &&
                restored;
    }
    originals_.reset();
    return restored;
}
