/*
 * Opens a folder and tries once, without waiting, for an exclusive flock on it; the descriptor
 * stays open only while the lock is held.
 */
#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

#include "platform/FileTexts.h"

FolderLock::FolderLock(const std::string& folder)
{
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = systemErrorReason(errno);
        return;
    }
    int result;
    while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        state_ = State::Held;
        return;
    }
    // errno is examined before close, which could change it.
    if (errno == EWOULDBLOCK)
        state_ = State::HeldElsewhere;
    else
        failure_ = systemErrorReason(errno);
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0) ::close(fd_);
}
