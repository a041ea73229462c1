#pragma once
// A named mutex held across processes: an flock on a file named after the
// mutex, opened close-on-exec so no started program inherits it. It keeps a
// user from running the program twice. The kernel releases it when the process
// ends, however it ends, so a crash never leaves the program locked out.

#include <string>

class SingleInstanceLock {
public:
    // The lock file lies in $XDG_RUNTIME_DIR, else in the temporary folder.
    explicit SingleInstanceLock(const std::string& mutexName);
    // For tests: the lock file lies in the given folder.
    SingleInstanceLock(const std::string& mutexName, const std::string& folder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when another holder (another process, or another lock object) already
    // has the name; this object then holds nothing.
    bool alreadyExists() const { return alreadyExists_; }
    const std::string& lockPath() const { return lockPath_; }

    static std::string defaultFolder();

private:
    std::string lockPath_;
    int fd_ = -1;
    bool alreadyExists_ = false;
};
