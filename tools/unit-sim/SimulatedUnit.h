#pragma once
// The acquisition unit as its USB cable sees it. It answers CMD_ID with a
// chosen byte (or not at all); after CMD_START it streams its frames from
// frame 0 (a generator recording or a scripted list of whole 22-byte frames,
// looping) at 1 frame per millisecond times the pace factor (0: as fast as
// they are read); CMD_STOP makes it fall quiet, though a few bytes already on
// their way still arrive. Every command is logged with its time.
//
// Faults come on command from a frame number of the current run (counted
// from the last CMD_START), in every run or in one of them: garbage bytes
// before the frame, a wrong tag in its body, bytes dropped from its end,
// silence from it on, a stall of a given length before it, or the unit
// unplugged when it is due.
//
// Thread-safe: the reading thread, the writing thread and the test's own may
// call it at once.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace unitsim {

class SimulatedUnit {
public:
    using Clock = std::chrono::steady_clock;

    struct Fault {
        enum class Kind { Garbage, WrongTag, DropBytes, Silence, Stall, Unplug };
        Kind kind = Kind::Garbage;
        int frame = 0;
        int bytes = 0;                       // Garbage and DropBytes
        std::chrono::milliseconds stall{0};  // Stall
        int run = 0;                         // only in that run (1 for the first START), 0 in every one
    };

    struct Command {
        std::uint8_t byte = 0;
        Clock::time_point time;
    };

    // Whole 22-byte frames (a partial last frame is dropped); at least one.
    explicit SimulatedUnit(std::vector<std::uint8_t> frames);

    void setDeviceId(std::optional<std::uint8_t> id);
    void setPace(double factor);
    void setBytesInFlightAtStop(int bytes);
    // As after a START: a unit a crashed program left streaming.
    void startStreaming();
    void addFault(const Fault& fault);
    void unplug();

    std::vector<Command> commands() const;
    int countOf(std::uint8_t command) const;
    bool isUnplugged() const;
    // Frames begun since the last START.
    int framesSent() const;

    // The fake driver's side: commands written to the unit ...
    void receive(const std::uint8_t* bytes, int count);
    // ... and up to count bytes from it within the time-out; -1 once unplugged.
    int deliver(std::uint8_t* out, int count, std::chrono::milliseconds timeout);
    // Drops what has arrived and not been read.
    void purgeReceive();

private:
    void startLocked();
    // The time frame f is due (stall included).
    Clock::time_point dueTime(int frame) const;
    // Moves the next frame's bytes into the current frame, applying its faults;
    // false when the stream has fallen silent or the unit was unplugged.
    bool beginNextFrame(Clock::time_point now);
    // Bytes from the outbox and the current frame into out.
    int take(std::uint8_t* out, int count);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> frames_;
    int frameCount_;
    std::optional<std::uint8_t> deviceId_;
    double pace_ = 1;
    int bytesInFlightAtStop_ = 4;
    std::vector<Fault> faults_;
    std::vector<Command> commands_;
    bool unplugged_ = false;

    bool streaming_ = false;
    bool silent_ = false;
    Clock::time_point streamStart_;
    Clock::duration delay_{0};
    int nextFrame_ = 0;
    int runs_ = 0;                       // STARTs so far
    int stalledAt_ = -1;                 // the frame whose stall has begun
    std::deque<std::uint8_t> outbox_;    // bytes that have arrived
    std::vector<std::uint8_t> current_;  // the rest of the frame being sent
    std::size_t currentAt_ = 0;
};

}  // namespace unitsim
