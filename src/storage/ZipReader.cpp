/*
 * Reads ZIP archives through minizip, from disk or from memory, and inflates single entries into
 * new files. Both factories first look for an end record in the last bytes, then open() takes over
 * the minizip handle, reads the comment and indexes the central directory by name. Look-ups
 * afterwards need just that index. extract() jumps to the indexed position, checks the entry's
 * header, then copies it in chunks. It moves minizip's single current entry and shares one buffer,
 * so extractions on one reader must not overlap.
 */
#include "storage/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "platform/FileTexts.h"

// An archive's bytes read through minizip's file callbacks.
struct ZipBytes {
    std::string bytes;
    // Where the next read starts; seekMemory refuses to move it past the end of bytes.
    std::uint64_t position = 0;
};

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
// Longer names are none of the names looked up.
constexpr std::size_t kMaxNameBytes = 255;
constexpr uLong kEncrypted = 0x1;
constexpr uLong kStrongEncryption = 0x40;

// A folder or a link (a DOS folder attribute, or a Unix file type other than a regular file's).
bool isNoFile(const unz_file_info64& info)
{
    constexpr uLong kDosFolder = 0x10;
    constexpr uLong kUnixHost = 3;
    // The upper 16 bits hold a Unix mode when the host byte says Unix: a link's 0120777 masks to
    // 0120000, which is not S_IFREG, so it is refused. A type of 0 means that none was recorded
    // and passes as a file.
    const auto unixType = static_cast<mode_t>((info.external_fa >> 16) & S_IFMT);
    return (info.external_fa & kDosFolder) != 0 ||
           ((info.version >> 8) == kUnixHost && unixType != 0 && unixType != S_IFREG);
}

voidpf openMemory(voidpf opaque, const void*, int)
{
    // The stream is the ZipBytes that openBytes put in opaque; the name minizip passes is not
    // used.
    return opaque;
}

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto& memory = *static_cast<ZipBytes*>(stream);
    // Clamping the position keeps the unsigned subtraction from wrapping. With 100 bytes and
    // position 90, a request for 64 copies 10; at the end it copies 0.
    const std::uint64_t left = memory.bytes.size() - std::min<std::uint64_t>(memory.position, memory.bytes.size());
    const auto count = static_cast<uLong>(std::min<std::uint64_t>(size, left));
    std::memcpy(buffer, memory.bytes.data() + memory.position, count);
    memory.position += count;
    return count;
}

uLong writeMemory(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T tellMemory(voidpf, voidpf stream)
{
    return static_cast<ZipBytes*>(stream)->position;
}

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto& memory = *static_cast<ZipBytes*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = memory.position;
    if (origin == ZLIB_FILEFUNC_SEEK_END) base = memory.bytes.size();
    // Compared by subtraction, so a huge offset cannot overflow base + offset; the first test
    // keeps the subtraction itself from wrapping. Moving exactly to the end is allowed. With 100
    // bytes and the end as origin, base is 100 and just offset 0 passes.
    if (offset > memory.bytes.size() || base > memory.bytes.size() - offset) return -1;
    memory.position = base + offset;
    return 0;
}

int closeMemory(voidpf, voidpf)
{
    // Nothing to release: the bytes belong to the ZipReader and go with it.
    return 0;
}

int memoryError(voidpf, voidpf)
{
    return 0;
}

// The last bytes of an archive, as many as its end record and the longest comment take.
constexpr std::size_t kEndRecordBytes = 22;
constexpr std::size_t kTailBytes = kEndRecordBytes + 65535;

// minizip takes an archive cut short for a whole one when its search for the
// end record goes wrong: the bytes must end with an end record and its comment.
bool endsWithEndRecord(std::string_view tail)
{
    if (tail.size() < kEndRecordBytes) return false;
    // Searches backwards from the last place a record fits. The index starts one higher and drops
    // inside the test, so place 0 is tried too and the unsigned index never wraps. A tail of 100
    // bytes is first tried at 78.
    for (std::size_t at = tail.size() - kEndRecordBytes + 1; at-- > 0;) {
        if (tail.substr(at, 4) != std::string_view("PK\x05\x06", 4)) continue;
        const std::size_t commentBytes = static_cast<unsigned char>(tail[at + 20]) |
                                         static_cast<std::size_t>(static_cast<unsigned char>(tail[at + 21])) << 8;
        // The signature may also occur by chance inside a comment, so a match counts only when its
        // comment ends exactly at the tail's end. Length bytes 08 00 mean 8: a record at 0 then
        // needs a tail of 0 + 22 + 8 = 30 bytes.
        if (at + kEndRecordBytes + commentBytes == tail.size()) return true;
    }
    return false;
}

// minizip's own file functions, but the file is closed on exec: a program
// started meanwhile never holds the archive.
voidpf openClosingOnExec(voidpf, const void* path, int)
{
    return std::fopen(static_cast<const char*>(path), "rbe");
}

// Writes all of the bytes; false with errno set when the file takes no more.
bool writeAll(int fd, const char* bytes, std::size_t count)
{
    // write may take fewer bytes than asked, so the rest is offered again; a call interrupted by a
    // signal is repeated.
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::openFile(const std::string& path)
{
    // minizip tells a missing file from a damaged archive by nothing: the tail is read here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) throw Exception(fileNotOpenedText(path) + ": " + systemErrorReason(errno));
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // A file shorter than kTailBytes is read whole from offset 0. One of 100000 bytes is read from
    // 34443, its last 65557 bytes.
    std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(size, kTailBytes)), '\0');
    const ssize_t read = ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size()));
    ::close(fd);
    // A failed read leaves an empty tail, which has no end record, so the archive is refused
    // below.
    tail.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    // The reader exists before minizip opens anything, so when open() throws, its destructor
    // closes the handle.
    std::unique_ptr<ZipReader> reader(new ZipReader(path, nullptr));
    zlib_filefunc64_def callbacks{};
    ::fill_fopen64_filefunc(&callbacks);
    // Replaces just the opening function, so it must follow the call that fills in all of them.
    callbacks.zopen64_file = openClosingOnExec;
    reader->open(endsWithEndRecord(tail) ? ::unzOpen2_64(path.c_str(), &callbacks) : nullptr);
    return reader;
}

std::unique_ptr<ZipReader> ZipReader::openBytes(std::string bytes, std::string name)
{
    auto memory = std::make_unique<ZipBytes>();
    memory->bytes = std::move(bytes);
    std::unique_ptr<ZipReader> reader(new ZipReader(std::move(name), std::move(memory)));
    zlib_filefunc64_def callbacks{};
    callbacks.zopen64_file = openMemory;
    callbacks.zread_file = readMemory;
    callbacks.zwrite_file = writeMemory;
    callbacks.ztell64_file = tellMemory;
    callbacks.zseek64_file = seekMemory;
    callbacks.zclose_file = closeMemory;
    callbacks.zerror_file = memoryError;
    // minizip keeps this pointer for as long as the archive is open. It stays valid because the
    // ZipBytes is on the heap, owned by the reader, and the destructor closes the archive before
    // the members are destroyed.
    callbacks.opaque = reader->memory_.get();
    const std::string_view held = reader->memory_->bytes;
    const bool whole = endsWithEndRecord(held.substr(held.size() - std::min(held.size(), kTailBytes)));
    reader->open(whole ? ::unzOpen2_64(reader->name_.c_str(), &callbacks) : nullptr);
    return reader;
}

ZipReader::ZipReader(std::string name, std::unique_ptr<ZipBytes> memory)
    : name_(std::move(name)), memory_(std::move(memory))
{
}

ZipReader::~ZipReader()
{
    if (archive_ != nullptr) ::unzClose(archive_);
}

void ZipReader::fail(const std::string& reason) const
{
    throw Exception(fileNotReadText(name_) + ": " + reason);
}

void ZipReader::failEntry(const std::string& entryName, const std::string& reason) const
{
    fail("'" + entryName + "' " + reason);
}

void ZipReader::open(void* archive)
{
    constexpr const char* kNotWhole = "no es un archivo ZIP o está incompleto.";
    // Stored before the first check, so that each failure below leaves the handle to the
    // destructor.
    archive_ = archive;
    if (archive_ == nullptr) fail(kNotWhole);
    unz_global_info64 global{};
    if (::unzGetGlobalInfo64(archive_, &global) != UNZ_OK) fail(kNotWhole);
    comment_.resize(global.size_comment);
    if (global.size_comment > 0 &&
        ::unzGetGlobalComment(archive_, comment_.data(), global.size_comment) != static_cast<int>(global.size_comment))
        fail(kNotWhole);
    // An archive without entries is valid, but has no first entry to go to.
    if (global.number_entry == 0) return;
    // One pass over the central directory, so each look-up costs nothing more.
    int status = ::unzGoToFirstFile(archive_);
    for (; status == UNZ_OK; status = ::unzGoToNextFile(archive_)) {
        unz_file_info64 info{};
        char name[kMaxNameBytes + 1];
        if (::unzGetCurrentFileInfo64(archive_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            fail(kNotWhole);
        // size_filename is the full length even when the buffer took less; skipping longer names
        // keeps the string built below inside name.
        if (info.size_filename > kMaxNameBytes) continue;
        unz64_file_pos position{};
        ::unzGetFilePos64(archive_, &position);
        // The recorded length is used, not the terminator, so a zero byte stays part of the name.
        // emplace keeps the first entry of a name and reports a second one through added.
        const auto [entry, added] =
            entries_.emplace(std::string(name, info.size_filename),
                             Entry{position.pos_in_zip_directory, position.num_of_file, info.uncompressed_size});
        if (!added) failEntry(entry->first, "figura más de una vez.");
    }
    // The loop ends well only at the end of the list; another status means a damaged directory.
    if (status != UNZ_END_OF_LIST_OF_FILE) fail(kNotWhole);
}

bool ZipReader::contains(const std::string& entryName) const
{
    return entries_.count(entryName) != 0;
}

std::uint64_t ZipReader::inflatedSize(const std::string& entryName) const
{
    const auto found = entries_.find(entryName);
    // An empty entry gives 0 too; contains() tells the two cases apart.
    return found == entries_.end() ? 0 : found->second.inflatedSize;
}

void ZipReader::extract(const std::string& entryName, const std::string& path, std::uint64_t maxBytes)
{
    const auto found = entries_.find(entryName);
    if (found == entries_.end()) failEntry(entryName, "no está en el archivo.");
    // The position saved by open() lets minizip jump straight to the entry without walking the
    // directory again.
    unz64_file_pos position{found->second.directoryOffset, found->second.entryIndex};
    unz_file_info64 info{};
    if (::unzGoToFilePos64(archive_, &position) != UNZ_OK ||
        ::unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        failEntry(entryName, "está dañado.");
    if (isNoFile(info)) failEntry(entryName, "no es un archivo.");
    if ((info.flag & (kEncrypted | kStrongEncryption)) != 0) failEntry(entryName, "está cifrado.");
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        failEntry(entryName, "usa un método de compresión no admitido.");
    // minizip inflates no more than the entry declares: a bomb stops before its first byte.
    if (info.uncompressed_size > maxBytes)
        failEntry(entryName, "es demasiado grande: pasa de " + std::to_string(maxBytes) + " bytes.");
    if (::unzOpenCurrentFile(archive_) != UNZ_OK) failEntry(entryName, "está dañado.");

    // Created only after the header checks, so a refused entry leaves no file. O_EXCL makes an
    // existing path fail, and that failure must not unlink it, since the file there is not ours.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved first, because closing the entry may change errno.
        const int error = errno;
        ::unzCloseCurrentFile(archive_);
        fail("no se pudo crear '" + path + "': " + systemErrorReason(error));
    }
    std::string problem;
    chunk_.resize(kChunkBytes);
    std::uint64_t total = 0;
    for (;;) {
        const int count = ::unzReadCurrentFile(archive_, chunk_.data(), static_cast<unsigned>(chunk_.size()));
        if (count < 0) {
            // Kept as text instead of thrown here, so that the entry and the descriptor are still
            // closed and the partial file removed.
            problem = "está dañado: sus datos no se pueden descomprimir.";
            break;
        }
        if (count == 0) break;
        total += static_cast<std::uint64_t>(count);
        if (!writeAll(fd, chunk_.data(), static_cast<std::size_t>(count))) {
            problem = std::string("no se pudo escribir: ") + systemErrorReason(errno);
            break;
        }
    }
    // minizip checks the CRC only when the entry is closed, and only once all of it was read.
    const int closed = ::unzCloseCurrentFile(archive_);
    if (problem.empty() && closed == UNZ_CRCERROR) problem = "está dañado: su CRC no coincide.";
    // Catches data that ends early without an inflate error: fewer bytes than declared arrived, or
    // closing the entry failed in another way.
    if (problem.empty() && (closed != UNZ_OK || total != info.uncompressed_size))
        problem = "está dañado: está incompleto.";
    // Forces the bytes to the disk, so that a write error the system had put off shows up here and
    // not after success was reported.
    if (problem.empty() && ::fsync(fd) != 0) problem = std::string("no se pudo escribir: ") + systemErrorReason(errno);
    // close stands first in the condition so that it runs even when a problem is already known;
    // the earlier problem stays the one told.
    if (::close(fd) != 0 && problem.empty()) problem = std::string("no se pudo escribir: ") + systemErrorReason(errno);
    if (!problem.empty()) {
        ::unlink(path.c_str());
        failEntry(entryName, problem);
    }
}
