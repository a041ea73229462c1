#pragma once
// An InbraSport treadmill or cycle ergometer on the master side of a
// pseudo-terminal. It answers nothing: a thread reads what arrives from the
// frame boundary (0xA0 opens a 3-byte frame whatever its value bytes hold; a
// 0xAA outside a frame is the stop byte) and logs each frame and stop byte
// with the time it arrived. The belt follows every frame, as the machine does,
// and stands still after a stop byte until a frame asks for a speed again.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class SimulatedInbraSport {
public:
    using Clock = std::chrono::steady_clock;

    struct Received {
        bool stop = false;  // the stop byte; no values then
        int speedValue = 0;
        int elevationValue = 0;
        Clock::time_point time;
    };

    struct Belt {
        double speedKmPerHour = 0;
        double elevationPercent = 0;
        bool moving() const { return speedKmPerHour > 0; }
    };

    // speedFactor: 15 for the treadmills, 10 for the cycle ergometer.
    SimulatedInbraSport(int masterFd, int speedFactor);
    ~SimulatedInbraSport();
    SimulatedInbraSport(const SimulatedInbraSport&) = delete;
    SimulatedInbraSport& operator=(const SimulatedInbraSport&) = delete;

    // Ends the machine's thread, as before its port vanishes: nothing reads the master once its owner closes it.
    void switchOff();
    std::vector<Received> received() const;
    // Forgets what was received, and what was sent before now but not yet read: on a busy computer, frames written
    // long before may still wait in the terminal.
    void clearReceived();
    // Waits until count frames and stop bytes were received since the last clear; false when fewer came in time.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;
    Belt belt() const;
    // Bytes that opened no frame and were no stop byte.
    std::size_t strayBytes() const;

    // (speed value - 1) / speed factor.
    double speedKmPerHour(int speedValue) const;
    // elevation value / 2.
    static double elevationPercent(int elevationValue);

private:
    void run();
    // Takes what is complete at the front of pending_.
    void takePending(Clock::time_point arrival);

    int master_;
    int speedFactor_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Received> received_;
    std::vector<std::uint8_t> pending_;
    Belt belt_;
    std::size_t strayBytes_ = 0;
    // How many of the bytes from the front of pending_ on were sent before the last clear.
    std::size_t staleAhead_ = 0;
    std::thread thread_;
};
