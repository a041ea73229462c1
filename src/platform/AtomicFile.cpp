#include "platform/AtomicFile.h"

#include <algorithm>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "platform/Translator.h"

namespace {

[[noreturn]] void fail(const std::string& path, int error)
{
    throw Exception(fileNotSavedText(path) + ": " + systemErrorReason(error));
}

bool writeAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside the target, for this writer alone. Opening it with mode 0666 lets the kernel apply
// the umask (and a folder's default ACL) as it does for any new file: reading the umask by setting it
// would change it for the whole process, under the files that other threads create meanwhile.
// Close-on-exec, so a program started meanwhile never holds it. Returns -1 with errno set on failure.
int createTemporaryFile(const std::string& path, std::string& temp)
{
    // Unique within the process by the counter and among processes by the id; a name that is taken
    // all the same (a leftover of a crash, another host on a shared folder) is passed over.
    static std::atomic<unsigned> counter{0};
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The error opening the existing file for writing gives (0 when it opens, or is not there yet); the file
// is closed again untouched. Non-blocking, so a FIFO put in the file's place never holds the caller.
int openForWritingError(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

}  // namespace

std::string writeRefusal(const std::string& path)
{
    const int error = openForWritingError(path);
    return error == 0 ? std::string() : fileNotSavedText(path) + ": " + systemErrorReason(error);
}

void writeFileAtomically(const std::string& path, std::string_view contents)
{
    writeFilePiecesAtomically(path, std::span<const std::string_view>(&contents, 1));
}

void writeFilePiecesAtomically(const std::string& path, std::span<const std::string_view> pieces)
{
    const std::filesystem::path target(path);
    // A file the user made read-only is not replaced behind its mode: the rename would take no notice of it.
    if (const int refused = openForWritingError(path); refused != 0) fail(path, refused);
    std::string temp;
    const int fd = createTemporaryFile(path, temp);
    if (fd < 0) fail(path, errno);

    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

    const bool written =
        std::all_of(pieces.begin(), pieces.end(), [fd](std::string_view piece) { return writeAll(fd, piece); });
    if (!written || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        fail(path, error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(path, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail(path, error);
    }
    // The rename itself must survive a power cut too.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

std::string keepDamagedCopy(const std::string& path, std::string_view original, std::string_view stamp)
{
    for (int attempt = 1;; ++attempt) {
        std::string copy = path + ".damaged-" + std::string(stamp);
        if (attempt > 1) copy += "-" + std::to_string(attempt);
        const auto failCopy = [&](int error) {
            throw Exception(fileNotSavedText(path) + ": " + translated("no se pudo conservar el original dañado en") +
                            " '" + copy + "': " + systemErrorReason(error));
        };
        // O_EXCL: a copy kept earlier within the same second is never written over.
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            failCopy(errno);
        }
        if (!writeAll(fd, original) || ::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(copy.c_str());
            failCopy(error);
        }
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(copy.c_str());
            failCopy(error);
        }
        return copy;
    }
}

void moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if ((errno == EINVAL || errno == ENOSYS) && ::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return;
    }
    throw Exception(filledIn(translated("No se pudo mover '%s' a '%s'"), {from, to}) + ": " + systemErrorReason(errno));
}
