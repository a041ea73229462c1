#pragma once
// The lines of the simulated treadmills a test program drives: a read on a machine's port times out, and a purge
// drops what came in, only once the machine has taken every byte written to it and answered, and then once the
// answer's bytes the terminal driver had not handed over yet have landed, so the verdict of a test that checks an
// exchange never depends on how busy the computer is. A silent machine, or one whose answer is not due yet, still
// lets every read run out, as a real one does.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "platform/SerialPort.h"
#include "treadmill-sim/SimulatedTreadmill.h"

class AnsweringLines final : public SerialPort::ReadTimeoutHold {
public:
    // Holds the ports' read time-outs from the first use on.
    static AnsweringLines& instance()
    {
        static AnsweringLines lines;
        return lines;
    }

    void attach(const std::string& device, SimulatedTreadmill& machine)
    {
        std::lock_guard lock(mutex_);
        lines_[device] = {&machine, 0, 0};
    }

    void detach(const std::string& device)
    {
        std::lock_guard lock(mutex_);
        lines_.erase(device);
    }

    void written(const std::string& device, int count) override
    {
        std::lock_guard lock(mutex_);
        if (const auto line = lines_.find(device); line != lines_.end()) line->second.written += count;
    }

    void taken(const std::string& device, int count) override
    {
        std::lock_guard lock(mutex_);
        if (const auto line = lines_.find(device); line != lines_.end()) line->second.taken += count;
    }

    // Waits under the lock, so the machine outlives the wait; a lost byte costs the limit, never the verdict.
    void awaitAnswers(const std::string& device) override
    {
        std::lock_guard lock(mutex_);
        if (const auto line = lines_.find(device); line != lines_.end())
            line->second.machine->awaitTaken(line->second.written, kLimit);
    }

    int onTheWay(const std::string& device) override
    {
        std::lock_guard lock(mutex_);
        const auto line = lines_.find(device);
        if (line == lines_.end()) return 0;
        return static_cast<int>(std::max(0LL, line->second.machine->sent() - line->second.taken));
    }

private:
    static constexpr std::chrono::seconds kLimit{10};

    struct Line {
        SimulatedTreadmill* machine;
        // The bytes the port wrote to the machine and took from it.
        long long written;
        long long taken;
    };

    AnsweringLines() { SerialPort::setReadTimeoutHold(this); }
    ~AnsweringLines() override { SerialPort::setReadTimeoutHold(nullptr); }

    std::mutex mutex_;
    std::map<std::string, Line> lines_;
};

// The reads of the port on the device wait for the machine while this lives.
class HeldLine {
public:
    HeldLine(const std::string& device, SimulatedTreadmill& machine) : device_(device)
    {
        AnsweringLines::instance().attach(device_, machine);
    }
    ~HeldLine() { AnsweringLines::instance().detach(device_); }
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;

private:
    std::string device_;
};
