#pragma once
// A Markete treadmill on the master side of a pseudo-terminal: a thread reads
// the commands, each closed by CR, and keeps the belt's state: "A" and "B"
// start the belt, "N" stops it, "S dddd" sets the speed and "G dddd" the
// incline (hundredths), "W" is the keep-alive. It answers nothing, but can
// send bytes of its own at any time or after every keep-alive. A watchdog,
// when set, stops the belt when no keep-alive came for that long. Every
// command is logged with the time it arrived.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimulatedMarkete {
public:
    using Clock = std::chrono::steady_clock;

    struct State {
        bool running = false;
        int speed = 0;    // hundredths of mph
        int incline = 0;  // hundredths of a percent
        bool watchdogStopped = false;

        bool moving() const { return running && speed > 0; }
    };

    struct Received {
        Clock::time_point at;
        std::string command;  // without its CR
    };

    // keepAliveLimit zero: no watchdog.
    explicit SimulatedMarkete(int masterFd, std::chrono::milliseconds keepAliveLimit = {});
    ~SimulatedMarkete();
    SimulatedMarkete(const SimulatedMarkete&) = delete;
    SimulatedMarkete& operator=(const SimulatedMarkete&) = delete;

    // Ends the machine's thread, as before its port vanishes.
    void switchOff();
    // Bytes the treadmill sends unasked, now.
    void send(const std::vector<std::uint8_t>& bytes);
    // Bytes sent after every keep-alive from now on (none when empty).
    void setKeepAliveReply(const std::vector<std::uint8_t>& bytes);

    State state() const;
    std::vector<Received> received() const;
    // The commands received, in order, without their times.
    std::vector<std::string> commands() const;
    void clearReceived();

private:
    void run();
    void obey(const std::string& command, Clock::time_point at);
    // The state with the watchdog applied at that time.
    State watched(Clock::time_point now) const;

    int master_;
    std::chrono::milliseconds keepAliveLimit_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    State state_;
    std::vector<Received> received_;
    std::string pending_;
    std::vector<std::uint8_t> keepAliveReply_;
    Clock::time_point lastKeepAlive_;
    std::thread thread_;
};
