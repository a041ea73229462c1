#pragma once
// What the tests of the signal and beat files share: writing a file as a test
// wants it, the text a construction throws, and a file-size limit that makes
// writes fail for real (root ignores folder permissions).

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>

#include "platform/Exception.h"

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The text of the Exception that action throws, or "(nothing thrown)".
inline std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(nothing thrown)";
}

// In a forked child only: writes at or past maxBytes fail with EFBIG (no
// signal) until the limit is moved again; RLIM_INFINITY lifts it.
inline void setFileSizeLimit(rlim_t maxBytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min(maxBytes, limit.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
