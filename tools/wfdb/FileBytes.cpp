/*
 * Reads a regular file into a string with POSIX calls and turns each failure into an Exception
 * carrying the path and the reason.
 */
#include "wfdb/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/Exception.h"

namespace wfdb {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason)
{
    throw Exception(path + ": cannot be read: " + reason);
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // reused.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(path, std::strerror(errno));
    const Descriptor file(fd);
    struct stat status {};
    // Asks about the open descriptor and not the path, so the answer concerns the very file that
    // is read below.
    if (::fstat(file.get(), &status) != 0) fail(path, std::strerror(errno));
    if (!S_ISREG(status.st_mode)) fail(path, "not a regular file");

    std::string bytes;
    // The size only saves reallocations. The loop reads until the end of the file, so a file that
    // grows or shrinks meanwhile is still handled.
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the read before it delivered data, so it is simply repeated.
            if (errno == EINTR) continue;
            fail(path, std::strerror(errno));
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

}  // namespace wfdb
