/*
 * A thread polls the terminal, cuts its input at each CR and passes the commands to obey, which
 * logs them and changes state_. The watchdog is no timer but a comparison of times in watched: run
 * stores its outcome every round, and state applies it again for the moment of the call. mutex_
 * guards the state, the log and the keep-alive reply; obey and watched expect their caller to hold
 * it and must not lock it themselves.
 */
#include "treadmill-sim/SimulatedMarkete.h"

#include <poll.h>
#include <unistd.h>

namespace {

// The value of four digits after the command letter, -1 when they are not four digits.
int digitsValue(const std::string& command)
{
    // The digits follow the letter directly: "S0350" gives 350, "S 350" gives -1.
    if (command.size() != 5) return -1;
    int value = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        if (command[i] < '0' || command[i] > '9') return -1;
        value = value * 10 + (command[i] - '0');
    }
    return value;
}

}  // namespace

// thread_ is the last member declared, so run finds all others ready when it starts.
SimulatedMarkete::SimulatedMarkete(int masterFd, std::chrono::milliseconds keepAliveLimit)
    : master_(masterFd), keepAliveLimit_(keepAliveLimit), lastKeepAlive_(Clock::now()), thread_([this] { run(); })
{
}

SimulatedMarkete::~SimulatedMarkete()
{
    switchOff();
}

void SimulatedMarkete::switchOff()
{
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

// obey calls this with mutex_ held, so it must not take that lock.
void SimulatedMarkete::send(const std::vector<std::uint8_t>& bytes)
{
    // A program that has gone away is no concern of the machine.
    [[maybe_unused]] const ssize_t written = ::write(master_, bytes.data(), bytes.size());
}

void SimulatedMarkete::setKeepAliveReply(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(mutex_);
    keepAliveReply_ = bytes;
}

SimulatedMarkete::State SimulatedMarkete::state() const
{
    std::lock_guard lock(mutex_);
    // Also once the machine's thread is off: the watchdog belongs to the belt.
    return watched(Clock::now());
}

std::vector<SimulatedMarkete::Received> SimulatedMarkete::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> SimulatedMarkete::commands() const
{
    std::vector<std::string> texts;
    for (const Received& entry : received())
        texts.push_back(entry.command);
    return texts;
}

void SimulatedMarkete::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
}

void SimulatedMarkete::run()
{
    while (!stopping_) {
        pollfd entry{master_, POLLIN, 0};
        const bool readable = ::poll(&entry, 1, 5) > 0 && (entry.revents & POLLIN);
        char buffer[256];
        const ssize_t got = readable ? ::read(master_, buffer, sizeof buffer) : 0;
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex_);
        if (got > 0) pending_.append(buffer, static_cast<std::size_t>(got));
        // Text after the last CR waits for the next read: S0350, CR, G01 sets the speed and keeps
        // "G01".
        for (std::size_t end; (end = pending_.find('\r')) != std::string::npos;) {
            obey(pending_.substr(0, end), now);
            pending_.erase(0, end + 1);
        }
        state_ = watched(now);
    }
}

void SimulatedMarkete::obey(const std::string& command, Clock::time_point at)
{
    // Logged before it is interpreted, so unknown and malformed commands show up too.
    received_.push_back({at, command});
    const char code = command.empty() ? '\0' : command[0];
    const int value = digitsValue(command);
    if (command == "A" || command == "B") {
        state_.running = true;
        state_.watchdogStopped = false;
        // A start counts as a keep-alive; otherwise watched could stop the belt again in the same
        // round.
        lastKeepAlive_ = at;
    } else if (command == "N") {
        state_.running = false;
    } else if (code == 'S' && value >= 0) {
        state_.speed = value;
    } else if (code == 'G' && value >= 0) {
        state_.incline = value;
    } else if (command == "W") {
        lastKeepAlive_ = at;
        if (!keepAliveReply_.empty()) send(keepAliveReply_);
    }
}

SimulatedMarkete::State SimulatedMarkete::watched(Clock::time_point now) const
{
    State state = state_;
    // With a limit of 2000 ms the belt still runs at exactly 2000 ms after the last keep-alive and
    // counts as stopped beyond that.
    if (keepAliveLimit_.count() == 0 || !state.running || now - lastKeepAlive_ <= keepAliveLimit_) return state;
    state.running = false;
    state.watchdogStopped = true;
    return state;
}
