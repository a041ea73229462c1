#pragma once
// The processor time the calling thread has used, as a std::chrono clock. A test that guards what some work costs
// measures with it: a busy computer stretches the wall time the work takes, not the processor time it needs.
// Time the work spends waiting (a sleep, a lock, a read) is not counted, so the work measured must be the
// calling thread's own computing.

#include <time.h>

#include <chrono>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec used{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        return time_point(std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec));
    }
};
