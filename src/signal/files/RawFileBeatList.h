#pragma once
// The beats of a stored study, kept in its beat file (".beats"): packed beat
// records (TBeat::pack) of the signal's channel count, record i at i × record
// size, no header, in the order they were added. The detector's beats are
// appended during a test; the classification, the analyses, the review and
// the beat editing read and rewrite them afterwards.
//
// The count is the number of whole records in the file: a piece of a record
// that a crash or a failed write left at the end is not read, and the next
// added beat overwrites it, so every whole record stays readable and
// writable. Nothing here throws after construction: a read or write that
// fails is traced and leaves the file marked (hasFileError) for the owner to
// find at its next save. Main thread only; one list per file.
//
// Reads in order (forward or backward) are served from a read-ahead of whole
// consecutive records, read in one call and growing while the reads stay in
// order; a read out of order reads its one record, as every read once did.
// Every write through the list (add, update, discard, restore) and every
// failed read drops the read-ahead, so a read always sees what the list
// wrote. Changes made to the file by anyone else may go unseen for as long
// as the read-ahead holds the records they touch.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "signal/beats/BeatList.h"
#include "signal/files/RawFile.h"

class TRawFileBeatList final : public TBeatList {
public:
    // mode 0 opens an existing file, mode 1 creates it (or empties it). Throws
    // Exception "invalid open mode" (before any file is touched), "error
    // opening file" or "error creating file". The signal is not owned; its
    // channel count fixes the record size.
    TRawFileBeatList(TSignal* signal, const char* fileName, int mode);

    TSignal* getSignal() const override { return signal_; }
    int getCount() const override { return count_; }
    // False, out untouched, when index is outside the list or the record
    // cannot be read whole. A read-ahead only reads records the file holds
    // whole, so it fails where reading the one record would; should it fail
    // all the same (an I/O error), that is traced and marks the file, and
    // the record asked for is read alone.
    bool getBeat(int index, TBeat& out) const override;
    // Writes the beat's record after the last whole one; the new index, or -1
    // when the record did not reach the file (it is then not counted).
    int addBeat(const TBeat& beat) override;
    // Repacks the beat over the record at its id; nothing for an id outside the list.
    void updateBeat(const TBeat& beat) override;
    // Rewrite only the class code of the record (-1 and 0); every other byte
    // stays as it is. Nothing for an index outside the list.
    void discardBeat(int index) override;
    void restoreBeat(int index) override;

    // Hands everything written so far to the disk: true when that worked, no
    // read of the file has failed since it was opened and every record
    // counted lies whole in the file as last written (a record a full disk
    // refused is whole again once written again).
    bool flush()
    {
        file_.forgetUnwrittenFrom(recordOffset(count_));
        return file_.flush();
    }
    bool hasFileError() const { return file_.hasError(); }
    const std::string& getFileName() const { return file_.getName(); }

    // Taking an edit back: from keepOriginals on, each record is kept as it
    // was before the first write to it. restoreOriginals writes them back (a
    // record that no write of the edit reached is on disk as it was, so what
    // those writes missed is no longer a failure) and answers whether every
    // record the edit reached was written back; dropOriginals keeps the edit.
    // Either ends the keeping.
    void keepOriginals();
    bool restoreOriginals();
    void dropOriginals() { originals_.reset(); }

private:
    struct Original {
        std::vector<unsigned char> record;
        bool read = false;     // the record could be read before the edit
        bool reached = false;  // a write of the edit landed some of its bytes
    };
    // Every in-place write of part of a record goes through here.
    void rewrite(int index, int offsetInRecord, const unsigned char* bytes, std::size_t size);
    long long recordOffset(int index) const { return static_cast<long long>(index) * recordSize_; }
    void writeClassId(int index, int classId);
    // Reads the record at index into the read-ahead, with its neighbours on
    // the side the reads are heading when they are in order.
    bool readAhead(int index) const;
    bool readRecords(int first, int records) const;

    TSignal* signal_;
    int leadCount_;
    int recordSize_;
    // getBeat only reads, but reading moves the stream and may mark the file.
    mutable RawFile file_;
    int count_ = 0;
    std::vector<unsigned char> record_;  // the one record every write goes through
    // Records [readAheadFirst_, readAheadFirst_ + readAheadCount_) as read
    // from the file, at most maxReadAhead_ of them.
    int maxReadAhead_;
    mutable std::vector<unsigned char> readAhead_;
    mutable int readAheadFirst_ = 0;
    mutable int readAheadCount_ = 0;
    // By index, while an edit may be taken back.
    std::optional<std::map<int, Original>> originals_;
};
