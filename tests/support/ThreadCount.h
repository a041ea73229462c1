#pragma once
// The threads the process runs now, as /proc/self/task lists them: a test counts them before and after whatever
// starts threads of its own, to see that none is left behind.

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

inline int threadCount()
{
    // A sanitizer's runtime starts a helper thread of its own along with the process's first other thread: start
    // that one here, once, so that it is not counted as the test's.
    static const bool runtimeHelperStarted = [] {
        pid_t helper = 0;
        std::thread([&helper] { helper = gettid(); }).join();
        // Joined, the thread may stay listed for a moment.
        while (std::filesystem::exists("/proc/self/task/" + std::to_string(helper)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }();
    (void)runtimeHelperStarted;
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

// Whether the process is back to at most count threads within two seconds: a thread just joined may stay listed
// for a moment.
inline bool threadsBackTo(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (threadCount() > count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
