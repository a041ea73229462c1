#pragma once
// The file descriptors this process holds, for tests of what a started program
// would inherit: a descriptor without close-on-exec stays open in every program
// the process executes.

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <set>
#include <string>

inline bool isOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) >= 0;
}

inline bool closesOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

// Every open descriptor, as /proc/self/fd lists them.
inline std::set<int> openDescriptors()
{
    std::set<int> listed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        listed.insert(std::stoi(entry.path().filename().string()));
    // The listing's own descriptor is closed by now.
    std::set<int> open;
    for (const int fd : listed)
        if (isOpenDescriptor(fd)) open.insert(fd);
    return open;
}

// The open descriptors on the file at path, whatever name it was opened by.
inline std::set<int> descriptorsOpenOn(const std::string& path)
{
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return {};
    std::set<int> found;
    for (const int fd : openDescriptors()) {
        struct stat open {};
        if (::fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino) found.insert(fd);
    }
    return found;
}
