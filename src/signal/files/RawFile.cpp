/*
 * Positioned reads and writes on one unbuffered stdio stream, with a record of what went wrong.
 * Each transfer seeks first, so no call depends on where the previous one left the stream. A short
 * transfer goes through fail, which logs it. Short reads and failed syncs set a lasting flag,
 * while short writes leave byte ranges in a map that later writes over them clear. flush reports
 * success only when both are clear.
 */
#include "signal/files/RawFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "trace/Traza.h"

namespace {

// A read that meets the end of the file sets no error number.
std::string reason(int error)
{
    return error != 0 ? systemErrorReason(error) : "end of file";
}

}  // namespace

RawFile::RawFile(const char* fileName, int mode)
{
    if (mode != openMode && mode != createMode) throw Exception("invalid open mode");
    const char* failure = mode == openMode ? "error opening file" : "error creating file";
    if (fileName == nullptr) throw Exception(failure);
    name_ = fileName;
    // "e": close-on-exec, so a program started meanwhile (the mail client,
    // a viewer) never holds an open study's file.
    stream_ = std::fopen(fileName, mode == openMode ? "rb+e" : "wb+e");
    if (stream_ == nullptr && mode == openMode && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // A study in a folder or on a disk that cannot be written can still be read.
        stream_ = std::fopen(fileName, "rbe");
        if (stream_ != nullptr) Traza::instancia()->imprimir(0, "file %s opened read-only", fileName);
    }
    if (stream_ == nullptr) throw Exception(failure);
    // Must come before the first transfer, since setvbuf is only valid on a stream not yet used.
    std::setvbuf(stream_, nullptr, _IONBF, 0);
}

RawFile::~RawFile()
{
    // stream_ is never null here: the constructor throws without one, and then no destructor runs.
    if (std::fclose(stream_) != 0)
        Traza::instancia()->imprimir(0, "error closing file %s (%s)", name_.c_str(), systemErrorReason(errno).c_str());
}

std::int64_t RawFile::getSize() const
{
    struct stat status {};
    if (::fstat(::fileno(stream_), &status) != 0) return -1;
    return status.st_size;
}

bool RawFile::readAt(std::int64_t offset, void* data, std::size_t bytes)
{
    if (bytes == 0) return true;
    // Cleared so that a read stopped by the end of the file leaves 0, which reason() words as "end
    // of file".
    errno = 0;
    std::size_t done = 0;
    if (::fseeko(stream_, offset, SEEK_SET) == 0) done = std::fread(data, 1, bytes, stream_);
    if (done == bytes) return true;
    std::memset(static_cast<char*>(data) + done, 0, bytes - done);
    failed_ = true;
    fail("reading", offset, done, bytes);
    return false;
}

std::size_t RawFile::writeAt(std::int64_t offset, const void* data, std::size_t bytes)
{
    if (bytes == 0) return 0;
    errno = 0;
    std::size_t done = 0;
    if (::fseeko(stream_, offset, SEEK_SET) == 0) done = std::fwrite(data, 1, bytes, stream_);
    if (done != bytes) fail("writing", offset, done, bytes);
    const std::int64_t end = offset + static_cast<std::int64_t>(bytes);
    // The whole range is dropped before the missed tail is added, which keeps the ranges disjoint.
    // If 40 of 100 bytes land at 1000, only [1040, 1100) remains.
    forgetUnwritten(offset, end);
    if (done != bytes) unwritten_[offset + static_cast<std::int64_t>(done)] = end;
    return done;
}

void RawFile::forgetUnwritten(std::int64_t from, std::int64_t to)
{
    if (from >= to || unwritten_.empty()) return;
    // The range that starts before from and reaches into it keeps its head.
    auto range = unwritten_.lower_bound(from);
    if (range != unwritten_.begin() && std::prev(range)->second > from) {
        --range;
        const std::int64_t end = range->second;
        range->second = from;
        // A range reaching past both ends splits: dropping [120, 150) from [100, 200) leaves [100,
        // 120) and [150, 200).
        if (end > to) unwritten_[to] = end;
        ++range;
    }
    while (range != unwritten_.end() && range->first < to) {
        // The part past to is kept under the key to, where the loop then stops.
        if (range->second > to) unwritten_[to] = range->second;
        range = unwritten_.erase(range);
    }
}

bool RawFile::flush()
{
    if (std::fflush(stream_) != 0 || ::fsync(::fileno(stream_)) != 0) {
        failed_ = true;
        Traza::instancia()->imprimir(0, "error syncing file %s (%s)", name_.c_str(), systemErrorReason(errno).c_str());
    }
    return !hasError();
}

void RawFile::fail(const char* operation, std::int64_t offset, std::size_t done, std::size_t asked)
{
    // Saved first, because the calls below may change errno.
    const int error = errno;
    std::clearerr(stream_);
    Traza::instancia()->imprimir(0, "error %s file %s: %zu of %zu bytes at offset %lld (%s)", operation, name_.c_str(),
                                 done, asked, static_cast<long long>(offset), reason(error).c_str());
}
