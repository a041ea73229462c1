/*
 * Takes an exclusive flock in the constructor and holds it by keeping the descriptor open until
 * destruction. Callers learn the outcome from alreadyExists().
 */
#include "platform/SingleInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(const std::string& mutexName)
    : SingleInstanceLock(mutexName, defaultFolder())
{
}

SingleInstanceLock::SingleInstanceLock(const std::string& mutexName, const std::string& folder)
    : lockPath_(folder + "/" + mutexName + ".lock")
{
    fd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock file that cannot even be created must not keep the program from starting.
    if (fd_ < 0) return;
    int result;
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK; only a call interrupted
    // by a signal is repeated.
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0 && errno == EWOULDBLOCK) {
        alreadyExists_ = true;
        ::close(fd_);
        fd_ = -1;
    }
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing releases the lock; the file stays on disk for the next start.
    if (fd_ >= 0) ::close(fd_);
}

std::string SingleInstanceLock::defaultFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset.
    if (runtime && *runtime) return runtime;
    return std::filesystem::temp_directory_path().string();
}
