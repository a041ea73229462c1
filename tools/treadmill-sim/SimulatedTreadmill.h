#pragma once
// A treadmill of one-byte commands on the master side of a pseudo-terminal:
// a thread reads the commands, answers them as the machine does and keeps the
// machine's state and every byte it received. A fault set on command changes
// the answers from then on.
//
// The shared set: check 0xC0 -> 0xD0 and the kind's digit, each other command
// its code plus 0x10. The first Parker set: check as above, start 0xA2 -> 0xB2,
// memory reset 0xA8 0xA6 "00" -> one byte, stop 0xA8 0xAA -> 0xB8 0xBA, and the
// frame 0xA1 0xA3 dddd 0xA4 dddd -> 0xB1 0xB3 0xB4. KIP Machines: ASCII frames
// read up to ":", taken when they name the machine's node and carry the right
// check digits, and answered with as many bytes.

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

    enum class Model { SharedSet, FirstParker, KipMachines };

    struct State {
        bool running = false;
        int speed = -1;     // the last four-digit value of 0xA3, -1 before any
        int incline = -1;   // the last four-digit value of 0xA4, -1 before any
        int workload = -1;  // KIP Machines only
    };

    // identity: the second byte of the check answer, or the KIP Machines node.
    SimulatedTreadmill(int masterFd, std::uint8_t identity, Model model = Model::SharedSet);
    ~SimulatedTreadmill();
    SimulatedTreadmill(const SimulatedTreadmill&) = delete;
    SimulatedTreadmill& operator=(const SimulatedTreadmill&) = delete;

    // Ends the machine's thread, as before its port vanishes: nothing reads
    // the master once its owner closes it.
    void switchOff();
    void setFault(Fault fault) { fault_ = fault; }
    State state() const;
    std::vector<std::uint8_t> received() const;
    void clearReceived();

private:
    void run();
    // Takes the complete commands at the front of pending_, answering each.
    void answerPending();
    // The bytes of the command at the front of pending_, 0 while it is incomplete.
    std::size_t frontCommandSize() const;
    std::vector<std::uint8_t> obey(const std::uint8_t* command, std::size_t size);
    std::vector<std::uint8_t> obeyKip(const std::uint8_t* frame, std::size_t size);
    void answer(const std::vector<std::uint8_t>& bytes);

    int master_;
    std::uint8_t identity_;
    Model model_;
    std::atomic<Fault> fault_{Fault::None};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    State state_;
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> pending_;
    std::thread thread_;
};
