#pragma once
// The CPU time of the calling thread: on a shared machine, the work of a step
// measured apart from whatever else ran on its core meanwhile.

#include <ctime>

inline double threadCpuMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}
