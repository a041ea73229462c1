#pragma once
// The open file behind a study's signal, averages and beat files: files that
// grow at their end and are rewritten in place while a study is recorded and
// edited (never through a temporary copy). Every read and write names its
// absolute offset, so reads and writes may follow each other in any order.
//
// Writes go straight to the system (the stream keeps no buffer), so a failed
// write is known at the call that made it and never surfaces later over other
// data. Every failure (a read shorter than asked, a write that did not land
// whole, a failed sync or close) is traced and marks the file, so that the
// owner learns of it at its next save. A write that did not land stays a
// failure only until later writes have landed over each byte it missed: an
// owner that writes again what a full disk refused (a growing file's next
// append starts where the last whole item landed) has a whole file once space
// is back. Failed reads and syncs stay failures for good.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

class RawFile {
public:
    static constexpr int openMode = 0;    // an existing file, for reading and writing
    static constexpr int createMode = 1;  // created, or emptied, for reading and writing

    // Throws Exception "invalid open mode" for any other mode (before any file
    // is touched), "error opening file" when mode 0 cannot open the file and
    // "error creating file" when mode 1 cannot create it (also for a null name).
    // Mode 0 opens a file it may not write (a read-only folder or disk) for
    // reading only, traced: every write to it then fails.
    RawFile(const char* fileName, int mode);
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    const std::string& getName() const { return name_; }
    // Bytes in the file now; -1 when the system cannot tell.
    std::int64_t getSize() const;

    // Reads bytes at offset: true when all of them were read. What was not
    // read is set to zero and the short read is a failure.
    bool readAt(std::int64_t offset, void* data, std::size_t bytes);
    // Writes bytes at offset; answers how many landed (all unless it failed).
    std::size_t writeAt(std::int64_t offset, const void* data, std::size_t bytes);

    // Hands the file's data to the disk (fsync): true when that worked, no
    // read or sync of this file has ever failed and no byte a write missed
    // is still unwritten.
    bool flush();
    bool hasError() const { return failed_ || !unwritten_.empty(); }
    // The owner holds nothing at or past offset (what a failed append left
    // there is not counted and is overwritten by the next one): bytes missed
    // there are no longer a failure.
    void forgetUnwrittenFrom(std::int64_t offset) { forgetUnwritten(offset, INT64_MAX); }
    // Drops [from, to) from the unwritten ranges: a write over it landed, or
    // the owner no longer holds anything there that the file lacks (an edit
    // taken back whose writes never reached the file).
    void forgetUnwritten(std::int64_t from, std::int64_t to);

private:
    // Traces the failure.
    void fail(const char* operation, std::int64_t offset, std::size_t done, std::size_t asked);

    std::string name_;
    std::FILE* stream_ = nullptr;
    bool failed_ = false;  // a read or sync failed
    // The byte ranges [first, second) that writes missed and none has written since, disjoint.
    std::map<std::int64_t, std::int64_t> unwritten_;
};
