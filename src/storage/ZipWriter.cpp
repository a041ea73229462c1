#include "storage/ZipWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "platform/Translator.h"

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

// Closes the descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A name of our own beside the target; the kernel applies the umask to the new file.
std::string createTemporaryFile(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return temporary;
        }
        if (errno != EEXIST) break;
    }
    throw Exception(fileNotCreatedText(path) + ": " + systemErrorReason(errno));
}

tm_zip dosDateOf(std::time_t time)
{
    std::tm local{};
    ::localtime_r(&time, &local);
    tm_zip date{};
    date.tm_sec = static_cast<uInt>(local.tm_sec);
    date.tm_min = static_cast<uInt>(local.tm_min);
    date.tm_hour = static_cast<uInt>(local.tm_hour);
    date.tm_mday = static_cast<uInt>(local.tm_mday);
    date.tm_mon = static_cast<uInt>(local.tm_mon);
    date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return date;
}

// Deflate can make incompressible bytes slightly larger: the entry needs Zip64
// when its compressed form could reach the classic format's 4 GiB limit.
// minizip's own file functions, but the file is closed on exec: a program
// started meanwhile never holds the archive.
voidpf createClosingOnExec(voidpf, const void* path, int)
{
    return std::fopen(static_cast<const char*>(path), "wbe");
}

// What the system said of the last failure; minizip fails some writes without a reason of its own.
std::string lastReason()
{
    return errno != 0 ? systemErrorReason(errno) : "error de compresión";
}

bool needsZip64(std::uint64_t size)
{
    constexpr std::uint64_t kClassicLimit = 0xffffffffULL;
    return size >= kClassicLimit || ::compressBound(static_cast<uLong>(size)) >= kClassicLimit;
}

}  // namespace

ZipWriter::ZipWriter(std::string path, std::string comment) : path_(std::move(path)), comment_(std::move(comment))
{
    if (comment_.size() > MAX_COMMENT_BYTES || comment_.find('\0') != std::string::npos)
        throw Exception(fileNotCreatedText(path_) + ": " +
                        translated("el comentario del archivo no cabe en un archivo ZIP (demasiados estudios)."));
    temporaryPath_ = createTemporaryFile(path_);
    zlib_filefunc64_def callbacks{};
    ::fill_fopen64_filefunc(&callbacks);
    callbacks.zopen64_file = createClosingOnExec;
    archive_ = ::zipOpen2_64(temporaryPath_.c_str(), APPEND_STATUS_CREATE, nullptr, &callbacks);
    if (archive_ == nullptr) {
        const int error = errno;
        ::unlink(temporaryPath_.c_str());
        throw Exception(fileNotCreatedText(path_) + ": " + systemErrorReason(error));
    }
}

ZipWriter::~ZipWriter()
{
    if (archive_ != nullptr) ::zipClose(archive_, nullptr);
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

void ZipWriter::fail(const std::string& reason) const
{
    throw Exception(filledIn(translated("No se pudo escribir el archivo '%s'"), {path_}) + ": " + reason);
}

void ZipWriter::addFile(const std::string& entryName, const std::string& sourcePath)
{
    const Descriptor source(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (source.get() < 0 || ::fstat(source.get(), &status) != 0)
        fail("no se pudo leer '" + sourcePath + "': " + systemErrorReason(errno));
    if (!S_ISREG(status.st_mode)) fail("'" + sourcePath + "' no es un archivo.");

    zip_fileinfo info{};
    info.tmz_date = dosDateOf(status.st_mtime);
    const int zip64 = needsZip64(static_cast<std::uint64_t>(status.st_size)) ? 1 : 0;
    // The fastest level: a 30-minute study's signal shrinks barely less than at
    // the default level, in a fifth of the time.
    if (::zipOpenNewFileInZip4_64(archive_, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_BEST_SPEED, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0,
                                  zip64) != ZIP_OK)
        fail("no se pudo añadir '" + entryName + "'.");
    std::vector<char> chunk(kChunkBytes);
    errno = 0;
    for (;;) {
        const ssize_t count = ::read(source.get(), chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail("no se pudo leer '" + sourcePath + "': " + systemErrorReason(errno));
        if (count == 0) break;
        if (::zipWriteInFileInZip(archive_, chunk.data(), static_cast<unsigned>(count)) != ZIP_OK)
            fail("error al escribir '" + entryName + "': " + lastReason());
    }
    if (::zipCloseFileInZip(archive_) != ZIP_OK) fail("error al escribir '" + entryName + "': " + lastReason());
}

void ZipWriter::commit()
{
    void* archive = archive_;
    archive_ = nullptr;
    errno = 0;
    if (::zipClose(archive, comment_.c_str()) != ZIP_OK) fail(lastReason());
    // The archive must be on the disk before it takes the target's name.
    const Descriptor written(::open(temporaryPath_.c_str(), O_RDONLY | O_CLOEXEC));
    if (written.get() < 0 || ::fsync(written.get()) != 0) fail(systemErrorReason(errno));
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) fail(systemErrorReason(errno));
    temporaryPath_.clear();
    const std::filesystem::path target(path_);
    const Descriptor folder(
        ::open(target.has_parent_path() ? target.parent_path().c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
}
