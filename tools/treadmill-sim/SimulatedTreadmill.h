#pragma once
// A treadmill of one-byte commands on the master side of a pseudo-terminal:
// a thread reads the commands, answers them as the machine does and keeps the
// machine's state, every byte it received and a timestamped log of the
// commands it took. A fault set on command changes the answers from then on.
//
// The shared set: check 0xC0 -> 0xD0 and the kind's digit, each other command
// its code plus 0x10. The first Parker set: check as above, start 0xA2 -> 0xB2,
// memory reset 0xA8 0xA6 "00" -> one byte, stop 0xA8 0xAA -> 0xB8 0xBA, and the
// frame 0xA1 0xA3 dddd 0xA4 dddd -> 0xB1 0xB3 0xB4. KIP Machines: ASCII frames
// read up to ":", taken when they name the machine's node and carry the right
// check digits, and answered with as many bytes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimulatedTreadmill {
public:
    using Clock = std::chrono::steady_clock;

    enum class Fault {
        None,
        Silent,            // reads and never answers
        WrongAnswer,       // answers with another byte (the check with 0xD0 and '9')
        HalfAnswer,        // sends the first byte of a two-byte answer only, nothing for one-byte answers
        LateAnswer,        // obeys, and answers only once the late-answer delay has passed
        UnsolicitedBytes,  // answers, then at once sends kUnsolicitedBytes, which no one asked for
    };

    enum class Model { SharedSet, FirstParker, KipMachines };

    struct State {
        bool running = false;
        int speed = -1;     // the last four-digit value of 0xA3, -1 before any
        int incline = -1;   // the last four-digit value of 0xA4, -1 before any
        int workload = -1;  // KIP Machines only
    };

    // One command as the machine took it.
    struct LogEntry {
        Clock::time_point time;  // when its last byte arrived
        std::vector<std::uint8_t> bytes;
        // What the machine made of it ("check", "start", "speed 50", ...); empty when it did not obey.
        std::string action;
    };

    // Bytes a chattering machine sends between answers: none is an answer any controller accepts.
    static const std::vector<std::uint8_t> kUnsolicitedBytes;

    // identity: the second byte of the check answer, or the KIP Machines node.
    SimulatedTreadmill(int masterFd, std::uint8_t identity, Model model = Model::SharedSet);
    ~SimulatedTreadmill();
    SimulatedTreadmill(const SimulatedTreadmill&) = delete;
    SimulatedTreadmill& operator=(const SimulatedTreadmill&) = delete;

    // Ends the machine's thread, as before its port vanishes: nothing reads
    // the master once its owner closes it.
    void switchOff();
    // The fault changes the answers to the commands after the next `afterCommands` ones.
    void setFault(Fault fault, int afterCommands = 0);
    void setLateAnswerDelay(std::chrono::milliseconds delay);
    State state() const;
    std::vector<std::uint8_t> received() const;
    // Forgets the bytes received so far; the log keeps them.
    void clearReceived();
    std::vector<LogEntry> log() const;
    // Waits until the machine has taken `count` bytes since it was switched on and answered them (a late answer
    // stays due at its time), at most `limit`. A machine switched off has taken all.
    void awaitTaken(long long count, std::chrono::milliseconds limit);
    // The bytes the machine has written to its master since it was switched on.
    long long sent() const;

private:
    struct Obeyed {
        std::vector<std::uint8_t> answer;
        std::string action;
    };
    struct LateAnswer {
        Clock::time_point due;
        std::vector<std::uint8_t> bytes;
    };

    void run();
    // Takes the complete commands at the front of pending_, answering each.
    void answerPending();
    // The bytes of the command at the front of pending_, 0 while it is incomplete.
    std::size_t frontCommandSize() const;
    // The fault that applies to the command being taken.
    Fault takeFault();
    Obeyed obey(const std::uint8_t* command, std::size_t size);
    Obeyed obeyFirstParker(const std::uint8_t* command);
    Obeyed obeyKip(const std::uint8_t* frame, std::size_t size);
    void answer(std::vector<std::uint8_t> reply, Fault fault);
    void sendDueLateAnswers();
    void send(const std::vector<std::uint8_t>& bytes);

    int master_;
    std::uint8_t identity_;
    Model model_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    Fault fault_ = Fault::None;
    int commandsBeforeFault_ = 0;
    std::chrono::milliseconds lateAnswerDelay_{200};
    State state_;
    std::vector<std::uint8_t> received_;
    long long taken_ = 0;
    long long sent_ = 0;
    std::condition_variable takenChanged_;
    std::vector<std::uint8_t> pending_;
    std::vector<LogEntry> log_;
    std::vector<LateAnswer> lateAnswers_;
    std::thread thread_;
};
