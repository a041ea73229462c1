#include "treadmill-sim/SimulatedTreadmill.h"

#include <poll.h>
#include <unistd.h>

namespace {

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

SimulatedTreadmill::SimulatedTreadmill(int masterFd, std::uint8_t checkDigit, Model model)
    : master_(masterFd), checkDigit_(checkDigit), model_(model), thread_([this] { run(); })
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

std::size_t SimulatedTreadmill::frontCommandSize() const
{
    const std::uint8_t code = pending_.front();
    if (model_ == Model::SharedSet) {
        const std::size_t size = code == 0xA3 || code == 0xA4 ? 5 : 1;
        return pending_.size() >= size ? size : 0;
    }
    std::size_t size = 1;
    if (code == 0xA1) size = 11;
    if (code == 0xA8) {
        if (pending_.size() < 2) return 0;
        size = pending_[1] == 0xA6 ? 4 : 2;
    }
    return pending_.size() >= size ? size : 0;
}

void SimulatedTreadmill::answerPending()
{
    while (!pending_.empty()) {
        const std::size_t size = frontCommandSize();
        if (size == 0) return;
        // A silent machine is switched off: it takes no command.
        const std::vector<std::uint8_t> reply =
            fault_ == Fault::Silent ? std::vector<std::uint8_t>{} : obey(pending_.data());
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size));
        answer(reply);
    }
}

std::vector<std::uint8_t> SimulatedTreadmill::obey(const std::uint8_t* command)
{
    const std::uint8_t code = command[0];
    if (code == 0xC0) return {0xD0, checkDigit_};
    if (model_ == Model::FirstParker) {
        switch (code) {
            case 0xA2:
                state_.running = true;
                return {0xB2};
            case 0xA8:
                if (command[1] == 0xA6) return {0x00};
                state_.running = false;
                return {0xB8, 0xBA};
            case 0xA1:
                state_.speed = digitsValue(command + 2);
                state_.incline = digitsValue(command + 7);
                return {0xB1, 0xB3, 0xB4};
            default:
                return {};
        }
    }
    switch (code) {
        case 0xA1:
            state_.running = true;
            break;
        case 0xA2:
            state_.running = false;
            break;
        case 0xA3:
            state_.speed = digitsValue(command + 1);
            break;
        case 0xA4:
            state_.incline = digitsValue(command + 1);
            break;
        case 0xAA:
            break;
        default:
            return {};
    }
    return {static_cast<std::uint8_t>(code + 0x10)};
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
