#include "treadmill-sim/SimulatedTreadmill.h"

#include <poll.h>
#include <unistd.h>

namespace {

std::size_t commandSize(std::uint8_t code)
{
    return code == 0xA3 || code == 0xA4 ? 5 : 1;
}

int digitsValue(const std::uint8_t* digits)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return -2;
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

}  // namespace

SimulatedTreadmill::SimulatedTreadmill(int masterFd, std::uint8_t checkDigit)
    : master_(masterFd), checkDigit_(checkDigit), thread_([this] { run(); })
{
}

SimulatedTreadmill::~SimulatedTreadmill()
{
    stopping_ = true;
    thread_.join();
}

SimulatedTreadmill::State SimulatedTreadmill::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

std::vector<std::uint8_t> SimulatedTreadmill::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void SimulatedTreadmill::clearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
}

void SimulatedTreadmill::run()
{
    while (!stopping_) {
        pollfd entry{master_, POLLIN, 0};
        if (::poll(&entry, 1, 5) <= 0 || !(entry.revents & POLLIN)) continue;
        std::uint8_t buffer[256];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) continue;
        std::lock_guard lock(mutex_);
        received_.insert(received_.end(), buffer, buffer + got);
        pending_.insert(pending_.end(), buffer, buffer + got);
        answerPending();
    }
}

void SimulatedTreadmill::answerPending()
{
    while (!pending_.empty() && pending_.size() >= commandSize(pending_.front())) {
        const std::uint8_t code = pending_.front();
        const std::size_t size = commandSize(code);
        std::vector<std::uint8_t> reply;
        if (code == 0xC0) {
            reply = {0xD0, checkDigit_};
        } else if (code >= 0xA1 && code <= 0xAA) {
            reply = {static_cast<std::uint8_t>(code + 0x10)};
        }
        // A silent machine is switched off: it takes no command.
        if (fault_ != Fault::Silent) {
            if (code == 0xA1) state_.running = true;
            if (code == 0xA2) state_.running = false;
            if (code == 0xA3) state_.speed = digitsValue(&pending_[1]);
            if (code == 0xA4) state_.incline = digitsValue(&pending_[1]);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size));
        answer(reply);
    }
}

void SimulatedTreadmill::answer(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> reply = bytes;
    switch (fault_.load()) {
        case Fault::None:
            break;
        case Fault::Silent:
            reply.clear();
            break;
        case Fault::WrongAnswer:
            if (reply.size() == 2)
                reply[1] = '9';
            else if (!reply.empty())
                reply[0] ^= 0x01;
            break;
        case Fault::HalfAnswer:
            reply.resize(reply.size() / 2);
            break;
    }
    if (reply.empty()) return;
    // A program that has gone away is no concern of the machine.
    [[maybe_unused]] const ssize_t written = ::write(master_, reply.data(), reply.size());
}
