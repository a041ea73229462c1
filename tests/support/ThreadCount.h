#pragma once
// The threads the process runs now, as /proc/self/task lists them: a test counts them before and after whatever
// starts threads of its own, to see that none is left behind.

#include <filesystem>
#include <iterator>

inline int threadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}
