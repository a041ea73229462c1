#include "classification/classes/DamagedCopy.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Exception.h"

namespace {

std::string copyPath(const std::string& path, const LocalTime& now, int attempt)
{
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    std::string copy = path + stamp;
    if (attempt > 1) copy += "-" + std::to_string(attempt);
    return copy;
}

[[noreturn]] void fail(const std::string& path, const std::string& copy, int error)
{
    throw Exception("No se pudo guardar el archivo '" + path + "': no se pudo conservar el original dañado en '" +
                    copy + "': " + std::strerror(error));
}

// Writes the whole of bytes to a new file and syncs it; the errno of the
// first failure, 0 when all went well. The file is closed in any case.
int writeSynced(int fd, std::string_view bytes)
{
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int error = 0;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
        ::fsync(::fileno(file)) != 0)
        error = errno != 0 ? errno : EIO;  // a failure must never read as success
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

}  // namespace

std::string keepDamagedCopy(const std::string& path, std::string_view original, const LocalTime& now)
{
    for (int attempt = 1;; ++attempt) {
        const std::string copy = copyPath(path, now, attempt);
        // O_EXCL: a copy kept earlier within the same second is never written over.
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail(path, copy, errno);
        }
        if (const int error = writeSynced(fd, original); error != 0) {
            ::unlink(copy.c_str());
            fail(path, copy, error);
        }
        return copy;
    }
}
