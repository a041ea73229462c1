#pragma once
// A treadmill of the shared one-byte command set on the master side of a
// pseudo-terminal: a thread reads the commands, answers them as the machine
// does (check 0xC0 -> 0xD0 and the kind's digit, each other command its code
// plus 0x10) and keeps the machine's state and every byte it received. A fault
// set on command changes the answers from then on.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class SimulatedTreadmill {
public:
    enum class Fault {
        None,
        Silent,       // reads and never answers
        WrongAnswer,  // answers with another byte (the check with 0xD0 and '9')
        HalfAnswer,   // sends the first byte of a two-byte answer only, nothing for one-byte answers
    };

    struct State {
        bool running = false;
        int speed = -1;    // the last four-digit value of 0xA3, -1 before any
        int incline = -1;  // the last four-digit value of 0xA4, -1 before any
    };

    SimulatedTreadmill(int masterFd, std::uint8_t checkDigit);
    ~SimulatedTreadmill();
    SimulatedTreadmill(const SimulatedTreadmill&) = delete;
    SimulatedTreadmill& operator=(const SimulatedTreadmill&) = delete;

    void setFault(Fault fault) { fault_ = fault; }
    State state() const;
    std::vector<std::uint8_t> received() const;
    void clearReceived();

private:
    void run();
    // Takes the complete commands at the front of pending_, answering each.
    void answerPending();
    void answer(const std::vector<std::uint8_t>& bytes);

    int master_;
    std::uint8_t checkDigit_;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    State state_;
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> pending_;
    std::thread thread_;
};
