#pragma once
// A ZIP archive read from a file or from bytes in memory, whatever it holds:
// the archive may come from anywhere.
//
// Entries are found by their exact names (case counts) and written only to
// paths the caller forms: an entry's own path and mode bits are never used,
// and an entry that is a folder or a link is refused. Only Stored and Deflate entries are read, encrypted ones are
// refused, and the bytes are counted as they are inflated, so an entry that
// grows past the caller's limit stops there. A CRC or size that does not
// match the bytes, or an inflate error, fails the entry.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct ZipBytes;

class ZipReader {
public:
    // Throws Exception when the file cannot be read or is not a whole ZIP
    // archive (a truncated one among them).
    static std::unique_ptr<ZipReader> openFile(const std::string& path);
    // The same for an archive's bytes; name is what error messages call it.
    static std::unique_ptr<ZipReader> openBytes(std::string bytes, std::string name);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The archive comment's bytes.
    const std::string& comment() const { return comment_; }
    bool contains(const std::string& entryName) const;
    // Writes the entry's bytes into a new file at path, made with the
    // default permissions (never over an existing file or through a link).
    // Throws Exception, with no file left at path, when there is no such
    // entry, it is encrypted or of another compression method, its bytes
    // would pass maxBytes, do not inflate or do not match its CRC and size,
    // or the file cannot be written whole.
    void extract(const std::string& entryName, const std::string& path, std::uint64_t maxBytes);

private:
    struct Position {
        std::uint64_t directoryOffset;
        std::uint64_t entryIndex;
    };

    ZipReader(std::string name, std::unique_ptr<ZipBytes> memory);
    void open(void* archive);
    [[noreturn]] void fail(const std::string& reason) const;
    [[noreturn]] void failEntry(const std::string& entryName, const std::string& reason) const;

    std::string name_;
    std::unique_ptr<ZipBytes> memory_;  // null for an archive read from a file
    void* archive_ = nullptr;
    std::string comment_;
    // The first entry of each name.
    std::map<std::string, Position> entries_;
    // Inflated bytes on their way to a file, kept for every entry.
    std::vector<char> chunk_;
};
