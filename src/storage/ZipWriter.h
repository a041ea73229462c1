#pragma once
// A ZIP archive written whole or not at all: the entries go to a temporary
// file beside the target, which is renamed over the target only once the
// archive is complete, so a failure leaves nothing behind and never destroys
// a file the user chose to replace.
//
// Entries are Deflate-compressed (at the fastest level) and dated in DOS form with their source
// file's modification time. Zip64 fields are written only for an entry that
// could reach 4 GiB, so archives of ordinary files stay in the classic form
// every reader takes.

#include <cstddef>
#include <string>

class ZipWriter {
public:
    // The comment is stored after the 22-byte end record with a two-byte
    // length, and read up to a zero byte; minizip looks for that record only
    // within the last 65535 bytes of an archive, so a longer comment would
    // make an archive this system could not read back.
    static constexpr std::size_t MAX_COMMENT_BYTES = 65535 - 22;

    // Makes the temporary file. Throws Exception, with nothing made, when the
    // comment is longer than MAX_COMMENT_BYTES or holds a zero byte, or when
    // the file cannot be made.
    ZipWriter(std::string path, std::string comment);
    // Removes the temporary file unless the archive was committed.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds the file's bytes under the entry name. Throws Exception when the
    // file cannot be read or the archive written.
    void addFile(const std::string& entryName, const std::string& sourcePath);
    // Writes the central directory and the comment, syncs the file and
    // renames it over the target. Throws Exception, the target as it was,
    // when any of it fails.
    void commit();

private:
    [[noreturn]] void fail(const std::string& reason) const;

    std::string path_;
    std::string comment_;
    std::string temporaryPath_;
    void* archive_ = nullptr;
};
