#pragma once
// A ZIP archive read from a file or from bytes in memory, whatever it holds:
// the archive may come from anywhere.
//
// Entries are found by their exact names (case counts) and written only to
// paths the caller forms: an entry's own path and mode bits are never used,
// and an entry that is a folder or a link is refused. Only Stored and Deflate entries are read, encrypted ones are
// refused, and an entry never inflates past the size it declares, so a caller
// can tell from the declared sizes how much an extraction may write. A CRC or
// size that does not match the bytes, or an inflate error, fails the entry.
// An archive that holds two entries of one name is refused whole: which of
// them a reader takes differs from one program to the next.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ZipBytes;

class ZipReader {
public:
    // Throws Exception when the file cannot be read or is not a whole ZIP
    // archive (a truncated one among them), or holds two entries of one name.
    static std::unique_ptr<ZipReader> openFile(const std::string& path);
    // The same for an archive's bytes; name is what error messages call it.
    static std::unique_ptr<ZipReader> openBytes(std::string bytes, std::string name);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The archive comment's bytes.
    const std::string& comment() const { return comment_; }
    bool contains(const std::string& entryName) const;
    // The bytes the entry declares it inflates to, the most extract writes
    // for it; 0 when there is no such entry.
    std::uint64_t inflatedSize(const std::string& entryName) const;
    // Writes the entry's bytes into a new file at path, made with the
    // default permissions (never over an existing file or through a link).
    // Throws Exception, with no file left at path, when there is no such
    // entry, it is encrypted or of another compression method, it declares
    // more than maxBytes, its bytes do not inflate or do not match its CRC and size,
    // or the file cannot be written whole.
    void extract(const std::string& entryName, const std::string& path, std::uint64_t maxBytes);

private:
    struct Entry {
        std::uint64_t directoryOffset;
        std::uint64_t entryIndex;
        std::uint64_t inflatedSize;
    };

    ZipReader(std::string name, std::unique_ptr<ZipBytes> memory);
    void open(void* archive);
    [[noreturn]] void fail(const std::string& reason) const;
    [[noreturn]] void failEntry(const std::string& entryName, const std::string& reason) const;

    std::string name_;
    std::unique_ptr<ZipBytes> memory_;  // null for an archive read from a file
    void* archive_ = nullptr;
    std::string comment_;
    std::map<std::string, Entry> entries_;
    // Inflated bytes on their way to a file, kept for every entry.
    std::vector<char> chunk_;
};
