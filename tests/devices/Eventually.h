#pragma once
// Waiting in a test for what another thread does, without waiting out a fixed time.

#include <chrono>
#include <thread>

// True once done() is, false when it still is not after the limit.
template <class Done>
bool eventually(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
