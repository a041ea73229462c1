#pragma once
// ZIP archives made entry by entry and looked into with minizip itself, for
// the archives no honest writer makes: names that climb out of a folder,
// links and folders, encrypted entries, other compression methods, CRCs and
// sizes that lie, comments of any kind.

#include <sys/stat.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CraftedZip {
public:
    struct Entry {
        std::string name;
        std::string bytes;
        int method = Z_DEFLATED;
        const char* password = nullptr;
        // A Unix file type and mode (S_IFLNK | 0777 for a link); 0 for none.
        unsigned unixMode = 0;
        // Raw entries store the bytes as they are, with this CRC and size.
        bool raw = false;
        std::uint32_t crc = 0;
        std::uint64_t declaredSize = 0;
    };

    explicit CraftedZip(const std::string& path) : archive_(zipOpen64(path.c_str(), APPEND_STATUS_CREATE))
    {
        if (archive_ == nullptr) throw std::runtime_error("cannot create " + path);
    }
    ~CraftedZip()
    {
        if (archive_ != nullptr) zipClose(archive_, nullptr);
    }
    CraftedZip(const CraftedZip&) = delete;
    CraftedZip& operator=(const CraftedZip&) = delete;

    CraftedZip& add(const Entry& entry)
    {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2024;
        info.tmz_date.tm_mday = 1;
        info.external_fa = static_cast<uLong>(entry.unixMode) << 16;
        const uLong madeByUnix = entry.unixMode != 0 ? (3u << 8) | 20u : 0u;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(entry.bytes.data()), static_cast<uInt>(entry.bytes.size()));
        const bool zip64 = entry.declaredSize >= 0xffffffffULL;
        check(zipOpenNewFileInZip4_64(archive_, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      entry.method, Z_DEFAULT_COMPRESSION, entry.raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                      Z_DEFAULT_STRATEGY, entry.password, crc, madeByUnix, 0, zip64 ? 1 : 0));
        check(zipWriteInFileInZip(archive_, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())));
        if (entry.raw)
            check(zipCloseFileInZipRaw64(archive_, entry.declaredSize, entry.crc));
        else
            check(zipCloseFileInZip(archive_));
        return *this;
    }

    CraftedZip& add(const std::string& name, const std::string& bytes) { return add(Entry{name, bytes}); }

    void close(const std::string& comment)
    {
        check(zipClose(archive_, comment.c_str()));
        archive_ = nullptr;
    }

    // Gives the entry another compression method in its local and central
    // headers (minizip writes none but Stored and Deflate).
    static std::string withMethod(std::string archive, const std::string& name, std::uint16_t method)
    {
        struct Header {
            const char* signature;
            std::size_t nameAt;
            std::size_t methodAt;
        };
        for (const Header header : {Header{"PK\x03\x04", 30, 8}, Header{"PK\x01\x02", 46, 10}}) {
            for (std::size_t at = archive.find(name); at != std::string::npos; at = archive.find(name, at + 1)) {
                if (at < header.nameAt || archive.compare(at - header.nameAt, 4, header.signature) != 0) continue;
                archive[at - header.nameAt + header.methodAt] = static_cast<char>(method & 0xff);
                archive[at - header.nameAt + header.methodAt + 1] = static_cast<char>(method >> 8);
            }
        }
        return archive;
    }

private:
    static void check(int status)
    {
        if (status != ZIP_OK) throw std::runtime_error("minizip failed: " + std::to_string(status));
    }

    zipFile archive_;
};

struct ZipEntryHeader {
    std::string name;
    unz_file_info64 info;
};

// The central directory's entries, in order.
inline std::vector<ZipEntryHeader> zipEntryHeaders(const std::string& path)
{
    std::vector<ZipEntryHeader> headers;
    unzFile archive = unzOpen64(path.c_str());
    if (archive == nullptr) return headers;
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        ZipEntryHeader header{};
        char name[256];
        unzGetCurrentFileInfo64(archive, &header.info, name, sizeof name, nullptr, 0, nullptr, 0);
        header.name = name;
        headers.push_back(header);
    }
    unzClose(archive);
    return headers;
}

// The archive's bytes with another comment (the end record is its last 22
// bytes before the comment).
inline std::string withComment(std::string archive, std::size_t oldCommentBytes, const std::string& comment)
{
    archive.resize(archive.size() - oldCommentBytes);
    archive[archive.size() - 2] = static_cast<char>(comment.size() & 0xff);
    archive[archive.size() - 1] = static_cast<char>(comment.size() >> 8);
    return archive + comment;
}
