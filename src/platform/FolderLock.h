#pragma once
// An exclusive flock on a folder itself, held while this object lives. Any
// user who may read the folder can take it, whatever the modes of the files
// in it, and nothing done to those files (removed, replaced by a rename, a
// folder made in a file's place) lets a second holder in, as it would with a
// lock file. The folder is opened close-on-exec, so no started program
// inherits the lock; the kernel releases it when the process ends, however it
// ends.

#include <string>

class FolderLock {
public:
    enum class State { Held, HeldElsewhere, Failed };

    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // HeldElsewhere: another process or another lock object has the folder.
    // Failed: the folder could not be opened or locked, for failure().
    // Only a Held lock holds anything.
    State state() const { return state_; }
    const std::string& failure() const { return failure_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    std::string failure_;
};
