/*
 * A thread polls the terminal, gathers bytes in pending_ and lets takePending cut them into frames
 * and stop bytes, which are logged and move the belt. Everything the thread changes is guarded by
 * mutex_, and callers get copies. arrived_ wakes waitForReceived after each successful read.
 * clearReceived does not drop bytes still on their way: it counts them in staleAhead_, so that
 * they move the belt without being logged.
 */
#include "treadmill-sim/SimulatedInbraSport.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>

namespace {

constexpr std::uint8_t kFrameStart = 0xA0;
// Also possible as a value byte: A0 AA 10 is one frame with speed value 170, not a stop.
constexpr std::uint8_t kStopByte = 0xAA;
constexpr std::size_t kFrameSize = 3;

}  // namespace

SimulatedInbraSport::SimulatedInbraSport(int masterFd, int speedFactor)
    : master_(masterFd), speedFactor_(speedFactor), thread_([this] { run(); })
{
}

SimulatedInbraSport::~SimulatedInbraSport()
{
    switchOff();
}

void SimulatedInbraSport::switchOff()
{
    // run sees the flag after its poll, which waits 5 ms at most; a second call finds nothing to
    // join.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<SimulatedInbraSport::Received> SimulatedInbraSport::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void SimulatedInbraSport::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    // The reader reads and takes under the lock, so every byte sent before now is either in pending_ or unread.
    int unread = 0;
    if (::ioctl(master_, FIONREAD, &unread) != 0) unread = 0;
    staleAhead_ = pending_.size() + static_cast<std::size_t>(unread);
}

bool SimulatedInbraSport::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

SimulatedInbraSport::Belt SimulatedInbraSport::belt() const
{
    std::lock_guard lock(mutex_);
    return belt_;
}

std::size_t SimulatedInbraSport::strayBytes() const
{
    std::lock_guard lock(mutex_);
    return strayBytes_;
}

double SimulatedInbraSport::speedKmPerHour(int speedValue) const
{
    return static_cast<double>(speedValue - 1) / speedFactor_;
}

double SimulatedInbraSport::elevationPercent(int elevationValue)
{
    return elevationValue / 2.0;
}

void SimulatedInbraSport::run()
{
    while (!stopping_) {
        pollfd entry{master_, POLLIN, 0};
        if (::poll(&entry, 1, 5) <= 0 || !(entry.revents & POLLIN)) continue;
        {
            std::lock_guard lock(mutex_);
            std::uint8_t buffer[256];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) continue;
            pending_.insert(pending_.end(), buffer, buffer + got);
            takePending(Clock::now());
        }
        arrived_.notify_all();
    }
}

void SimulatedInbraSport::takePending(Clock::time_point arrival)
{
    std::size_t taken = 0;
    while (taken < pending_.size()) {
        const std::uint8_t first = pending_[taken];
        // The first byte decides for the whole frame: one begun before the clear stays out of the
        // log even if its rest came later.
        const bool sentBeforeClear = taken < staleAhead_;
        if (first == kFrameStart) {
            if (pending_.size() - taken < kFrameSize) break;
            const Received frame{false, pending_[taken + 1], pending_[taken + 2], arrival};
            if (!sentBeforeClear) received_.push_back(frame);
            // Speed value 0 would give a speed below zero, hence the max. With factor 15, value
            // 151 gives 10 km/h.
            belt_ = {std::max(0.0, speedKmPerHour(frame.speedValue)), elevationPercent(frame.elevationValue)};
            taken += kFrameSize;
            continue;
        }
        if (first == kStopByte) {
            if (!sentBeforeClear) received_.push_back({true, 0, 0, arrival});
            belt_.speedKmPerHour = 0;
        } else {
            ++strayBytes_;
        }
        ++taken;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    // The min keeps the unsigned count from wrapping when a frame reaches past the stale bytes: 1
    // stale and 3 taken leave 0.
    staleAhead_ -= std::min(staleAhead_, taken);
}
