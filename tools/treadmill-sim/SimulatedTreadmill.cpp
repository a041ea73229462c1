/*
 * Plays a treadmill whose command set depends on model_, with faults on request. run gathers bytes
 * in pending_, frontCommandSize tells where the first command ends, obey and its per-model
 * variants change state_ and choose the reply, and answer sends it intact, altered, later or not
 * at all. run holds mutex_ from storing the bytes to sending the replies, so the steps it calls do
 * not lock. Callers get copies, and awaitTaken lets them wait until their bytes were handled.
 */
#include "treadmill-sim/SimulatedTreadmill.h"

#include <algorithm>

#include <poll.h>
#include <unistd.h>

namespace {

// Reads four bytes, which the caller must have. -2 marks a byte that is no digit and goes into the
// state and the log like a value.
int digitsValue(const std::uint8_t* digits)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return -2;
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

std::string valued(const char* name, int value)
{
    return std::string(name) + ' ' + std::to_string(value);
}

}  // namespace

const std::vector<std::uint8_t> SimulatedTreadmill::kUnsolicitedBytes{0x00, '?', 0xFF};

SimulatedTreadmill::SimulatedTreadmill(int masterFd, std::uint8_t identity, Model model)
    : master_(masterFd), identity_(identity), model_(model), thread_([this] { run(); })
{
}

SimulatedTreadmill::~SimulatedTreadmill()
{
    switchOff();
}

void SimulatedTreadmill::switchOff()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that awaitTaken cannot miss it between its test and its sleep; the
        // notification then frees a waiting caller.
        stopping_ = true;
    }
    takenChanged_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SimulatedTreadmill::setFault(Fault fault, int afterCommands)
{
    std::lock_guard lock(mutex_);
    fault_ = fault;
    // With 2, two commands are answered properly and the fault holds from the third on, until the
    // next setFault.
    commandsBeforeFault_ = afterCommands;
}

void SimulatedTreadmill::setLateAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    lateAnswerDelay_ = delay;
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

std::vector<SimulatedTreadmill::LogEntry> SimulatedTreadmill::log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

// count is compared with a running total of bytes that clearReceived does not reset. The caller is
// not told whether the bytes came, the limit passed or the machine was switched off.
void SimulatedTreadmill::awaitTaken(long long count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    takenChanged_.wait_for(lock, limit, [&] { return taken_ >= count || stopping_; });
}

long long SimulatedTreadmill::sent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

void SimulatedTreadmill::run()
{
    while (!stopping_) {
        pollfd entry{master_, POLLIN, 0};
        const bool readable = ::poll(&entry, 1, 5) > 0 && (entry.revents & POLLIN);
        std::uint8_t buffer[256];
        const ssize_t got = readable ? ::read(master_, buffer, sizeof buffer) : 0;
        {
            std::lock_guard lock(mutex_);
            if (got > 0) {
                received_.insert(received_.end(), buffer, buffer + got);
                pending_.insert(pending_.end(), buffer, buffer + got);
                answerPending();
                taken_ += got;
            }
            // Also called in rounds without input, or a late answer would wait for the next
            // command.
            sendDueLateAnswers();
        }
        if (got > 0) takenChanged_.notify_all();
    }
}

// Returns 0 while the front command is incomplete; pending_ must not be empty. Outside KipMachines
// an unknown byte counts as a command of its own, so it cannot block what follows.
std::size_t SimulatedTreadmill::frontCommandSize() const
{
    const std::uint8_t code = pending_.front();
    if (model_ == Model::KipMachines) {
        const auto end = std::find(pending_.begin(), pending_.end(), ':');
        return end == pending_.end() ? 0 : static_cast<std::size_t>(end - pending_.begin()) + 1;
    }
    if (model_ == Model::SharedSet) {
        const std::size_t size = code == 0xA3 || code == 0xA4 ? 5 : 1;
        return pending_.size() >= size ? size : 0;
    }
    std::size_t size = 1;
    // 0xA1 carries two four-digit values in 11 bytes. 0xA8 needs its second byte before its length
    // is known: 4 with 0xA6, otherwise 2.
    if (code == 0xA1) size = 11;
    if (code == 0xA8) {
        if (pending_.size() < 2) return 0;
        size = pending_[1] == 0xA6 ? 4 : 2;
    }
    return pending_.size() >= size ? size : 0;
}

SimulatedTreadmill::Fault SimulatedTreadmill::takeFault()
{
    if (commandsBeforeFault_ > 0) {
        --commandsBeforeFault_;
        return Fault::None;
    }
    return fault_;
}

void SimulatedTreadmill::answerPending()
{
    while (!pending_.empty()) {
        const std::size_t size = frontCommandSize();
        if (size == 0) return;
        const Fault fault = takeFault();
        // A silent machine is switched off: it takes no command.
        Obeyed obeyed = fault == Fault::Silent ? Obeyed{} : obey(pending_.data(), size);
        log_.push_back({Clock::now(), std::vector<std::uint8_t>(pending_.begin(), pending_.begin() + size),
                        std::move(obeyed.action)});
        // Erased only now, since obey and the log read the command from pending_ itself.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size));
        answer(std::move(obeyed.answer), fault);
    }
}

SimulatedTreadmill::Obeyed SimulatedTreadmill::obeyKip(const std::uint8_t* frame, std::size_t size)
{
    // Seven bytes are the least: ';', the identity, two letters, two check digits and ':'. A frame
    // for another identity changes nothing and gets no reply.
    if (size < 7 || frame[0] != ';' || frame[1] != identity_) return {};
    unsigned sum = 0;
    for (std::size_t i = 1; i + 3 < size; ++i)
        sum += frame[i];
    // The sum runs from the identity to the last byte of the command and is taken modulo 256, then
    // 100. For identity '1' and V0350 it is 335, which becomes 79, so the frame ends in "79:".
    const unsigned checkDigits = (frame[size - 3] - '0') * 10u + (frame[size - 2] - '0');
    if (checkDigits != sum % 256 % 100) return {};
    const std::string command(frame + 2, frame + size - 3);
    // Only a letter with four characters after it can hold a value; -1 marks any other length.
    const int value = command.size() == 5 ? digitsValue(frame + 3) : -1;
    std::string action;
    if (command == "GO") {
        state_.running = true;
        action = "start";
    } else if (command == "ST") {
        state_.running = false;
        action = "stop";
    } else if (command[0] == 'V') {
        state_.speed = value;
        action = valued("speed", value);
    } else if (command[0] == 'E') {
        state_.incline = value;
        action = valued("incline", value);
    } else if (command[0] == 'N') {
        state_.workload = value;
        action = valued("workload", value);
    } else {
        return {};
    }
    return {std::vector<std::uint8_t>(frame, frame + size), action};
}

SimulatedTreadmill::Obeyed SimulatedTreadmill::obeyFirstParker(const std::uint8_t* command)
{
    // The codes differ from the other set in obey: 0xA2 starts the belt here and stops it there,
    // while 0xA1 sets values here and starts it there.
    switch (command[0]) {
        case 0xA2:
            state_.running = true;
            return {{0xB2}, "start"};
        case 0xA8:
            if (command[1] == 0xA6) return {{0x00}, "memory reset"};
            state_.running = false;
            return {{0xB8, 0xBA}, "stop"};
        case 0xA1:
            // The digits stand at bytes 2 to 5 and 7 to 10; bytes 1 and 6 are passed over unread.
            state_.speed = digitsValue(command + 2);
            state_.incline = digitsValue(command + 7);
            return {{0xB1, 0xB3, 0xB4}, valued("speed", state_.speed) + ' ' + valued("incline", state_.incline)};
        default:
            return {};
    }
}

SimulatedTreadmill::Obeyed SimulatedTreadmill::obey(const std::uint8_t* command, std::size_t size)
{
    if (model_ == Model::KipMachines) return obeyKip(command, size);
    const std::uint8_t code = command[0];
    if (code == 0xC0) return {{0xD0, identity_}, "check"};
    if (model_ == Model::FirstParker) return obeyFirstParker(command);
    std::string action;
    switch (code) {
        case 0xA1:
            state_.running = true;
            action = "start";
            break;
        case 0xA2:
            state_.running = false;
            action = "stop";
            break;
        case 0xA3:
            state_.speed = digitsValue(command + 1);
            action = valued("speed", state_.speed);
            break;
        case 0xA4:
            state_.incline = digitsValue(command + 1);
            action = valued("incline", state_.incline);
            break;
        // Acknowledged and logged, but the belt keeps its state until 0xA2 arrives.
        case 0xAA:
            action = "stop request";
            break;
        default:
            return {};
    }
    // The reply is the code plus 0x10, so 0xA3 is answered with 0xB3.
    return {{static_cast<std::uint8_t>(code + 0x10)}, action};
}

void SimulatedTreadmill::answer(std::vector<std::uint8_t> reply, Fault fault)
{
    if (reply.empty()) return;
    switch (fault) {
        case Fault::None:
        case Fault::Silent:
            break;
        case Fault::WrongAnswer:
            // A two-byte reply gets a different second byte, which for the check is the identity.
            // Otherwise the lowest bit of the first byte flips, as from 0xB1 to 0xB0.
            if (reply.size() == 2)
                reply[1] = '9';
            else
                reply[0] ^= 0x01;
            break;
        case Fault::HalfAnswer:
            // A single byte halves to nothing, which send ignores; three bytes leave one.
            reply.resize(reply.size() / 2);
            break;
        case Fault::LateAnswer:
            lateAnswers_.push_back({Clock::now() + lateAnswerDelay_, std::move(reply)});
            // Returns instead of breaking, because the reply now belongs to the queue and must not
            // be sent at once.
            return;
        case Fault::UnsolicitedBytes:
            reply.insert(reply.end(), kUnsolicitedBytes.begin(), kUnsolicitedBytes.end());
            break;
    }
    send(reply);
}

void SimulatedTreadmill::sendDueLateAnswers()
{
    const Clock::time_point now = Clock::now();
    // Only the front is tested, so answers leave in command order even when the delay was
    // shortened in between.
    while (!lateAnswers_.empty() && lateAnswers_.front().due <= now) {
        send(lateAnswers_.front().bytes);
        lateAnswers_.erase(lateAnswers_.begin());
    }
}

void SimulatedTreadmill::send(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty()) return;
    // A program that has gone away is no concern of the machine.
    if (const ssize_t written = ::write(master_, bytes.data(), bytes.size()); written > 0) sent_ += written;
}
