#pragma once
// Work done in a forked child process, for what only separate processes show:
// locks the kernel drops when a process ends, writers racing on one file,
// write failures forced by a file-size limit.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <functional>

// Starts work in a child; its return value is the child's exit code (an exception gives 125).
// The child ends with _exit and never runs the rest of the test program.
inline pid_t startChild(const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int code = 125;
    try {
        code = work();
    } catch (...) {
    }
    ::_exit(code);
}

// The child's exit code, or minus the signal that ended it.
inline int waitChild(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

inline int runInChild(const std::function<int()>& work)
{
    return waitChild(startChild(work));
}

// In a child only: any write that would make a file larger than maxBytes fails with EFBIG.
// Root ignores folder permissions, so this is how a test makes a write fail for real.
inline void limitFileSize(rlim_t maxBytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{maxBytes, maxBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
