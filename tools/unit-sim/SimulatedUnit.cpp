/*
 * Plays recorded frames as a device that streams in real time, with faults at chosen frames.
 * Commands arrive through receive(), which queues answers in outbox_ and starts or stops the
 * stream; deliver() drains that queue and the current frame, and has beginNextFrame() build the
 * next one once dueTime() has passed. No thread runs here: frames are made inside the calls of the
 * reader, or at a stop. One mutex guards the shared state, and changes that matter to a waiting
 * deliver() notify it.
 */
#include "unit-sim/SimulatedUnit.h"

#include <algorithm>

#include "devices/ErgoDevice.h"
#include "platform/Exception.h"

namespace unitsim {

namespace {

constexpr int kFrameBytes = ErgoDevice::kFrameBytes;
constexpr std::uint8_t kGarbageByte = 0x5A;  // never the sync byte
constexpr std::size_t kThirdWordHighByte = 6;

}  // namespace

SimulatedUnit::SimulatedUnit(std::vector<std::uint8_t> frames)
    : frames_(std::move(frames)),
      frameCount_(static_cast<int>(frames_.size() / kFrameBytes)),
      deviceId_(ErgoDevice::DEVICE_ID)
{
    // Frames are later picked modulo frameCount_, so zero would divide by zero. A partial frame at
    // the end is cut off.
    if (frameCount_ == 0) throw Exception("SimulatedUnit: at least one whole frame is needed");
    frames_.resize(static_cast<std::size_t>(frameCount_) * kFrameBytes);
}

void SimulatedUnit::setDeviceId(std::optional<std::uint8_t> id)
{
    std::lock_guard lock(mutex_);
    deviceId_ = id;
}

// Due times count from the stream's start, so a change re-dates the whole run: going from 1 to 2
// at 100 ms makes frames up to 200 due at once.
void SimulatedUnit::setPace(double factor)
{
    std::lock_guard lock(mutex_);
    pace_ = factor;
    changed_.notify_all();
}

void SimulatedUnit::setBytesInFlightAtStop(int bytes)
{
    std::lock_guard lock(mutex_);
    bytesInFlightAtStop_ = bytes;
}

void SimulatedUnit::startStreaming()
{
    std::lock_guard lock(mutex_);
    startLocked();
}

void SimulatedUnit::addFault(const Fault& fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
    changed_.notify_all();
}

void SimulatedUnit::unplug()
{
    std::lock_guard lock(mutex_);
    unplugged_ = true;
    changed_.notify_all();
}

std::vector<SimulatedUnit::Command> SimulatedUnit::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

int SimulatedUnit::countOf(std::uint8_t command) const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(commands_.begin(), commands_.end(), [command](const Command& c) { return c.byte == command; }));
}

bool SimulatedUnit::isUnplugged() const
{
    std::lock_guard lock(mutex_);
    return unplugged_;
}

// Counts from the latest start and includes frames that a purge skipped.
int SimulatedUnit::framesSent() const
{
    std::lock_guard lock(mutex_);
    return nextFrame_;
}

// The caller holds mutex_. A start during streaming begins again at frame 0; outbox_ is kept, so
// answers already queued still come first.
void SimulatedUnit::startLocked()
{
    ++runs_;
    streaming_ = true;
    silent_ = false;
    streamStart_ = Clock::now();
    delay_ = Clock::duration::zero();
    nextFrame_ = 0;
    stalledAt_ = -1;
    current_.clear();
    currentAt_ = 0;
    changed_.notify_all();
}

void SimulatedUnit::receive(const std::uint8_t* bytes, int count)
{
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t command = bytes[i];
        commands_.push_back({command, Clock::now()});
        if (command == ErgoDevice::CMD_ID && deviceId_) {
            outbox_.push_back(*deviceId_);
        } else if (command == ErgoDevice::CMD_START) {
            startLocked();
        } else if (command == ErgoDevice::CMD_STOP && streaming_) {
            // Bytes still under way are moved to outbox_, where they outlive the stop, opening
            // further frames even before they are due. The rest of the current frame is dropped.
            for (int sent = 0; sent < bytesInFlightAtStop_; ++sent) {
                if (currentAt_ == current_.size() && !beginNextFrame(Clock::now())) break;
                outbox_.push_back(current_[currentAt_++]);
            }
            streaming_ = false;
            current_.clear();
            currentAt_ = 0;
        }
    }
    changed_.notify_all();
}

// The pace is in frames per millisecond: at 2, frame 10 is due 5 ms after the start plus any stall
// delay. At 0 or below, frames come as fast as they are read.
SimulatedUnit::Clock::time_point SimulatedUnit::dueTime(int frame) const
{
    Clock::time_point due = streamStart_ + delay_;
    if (pace_ > 0) {
        due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(frame / pace_));
    }
    return due;
}

// Builds the frame in current_, replacing what was there, so the previous one must be used up.
// False means no frame was begun, and nextFrame_ stays.
bool SimulatedUnit::beginNextFrame(Clock::time_point now)
{
    const int frame = nextFrame_;
    int garbage = 0;
    bool wrongTag = false;
    int dropped = 0;
    for (const Fault& fault : faults_) {
        // A fault with run 0 applies in each run; otherwise only in the run of that number.
        if (fault.frame != frame || (fault.run != 0 && fault.run != runs_)) continue;
        switch (fault.kind) {
            case Fault::Kind::Unplug:
                unplugged_ = true;
                return false;
            case Fault::Kind::Silence:
                silent_ = true;
                return false;
            case Fault::Kind::Stall:
                // The frame is tried again after its stall; stalledAt_ lets it through then, so a
                // frame stalls once per run.
                if (stalledAt_ != frame) {
                    stalledAt_ = frame;
                    const Clock::time_point due = dueTime(frame);
                    // The new due time is the stall counted from now or from the due time,
                    // whichever is later. Due at 100 ms, seen at 103, stall 50: delay_ grows by
                    // 53, giving 153. Later frames shift too.
                    delay_ += std::max(due, now) + fault.stall - due;
                    return false;
                }
                break;
            case Fault::Kind::Garbage:
                garbage += fault.bytes;
                break;
            case Fault::Kind::WrongTag:
                wrongTag = true;
                break;
            case Fault::Kind::DropBytes:
                dropped += fault.bytes;
                break;
        }
    }
    current_.assign(static_cast<std::size_t>(garbage), kGarbageByte);
    const auto first = frames_.begin() + static_cast<std::ptrdiff_t>(frame % frameCount_) * kFrameBytes;
    current_.insert(current_.end(), first, first + kFrameBytes);
    if (wrongTag) {
        std::uint8_t& high = current_[static_cast<std::size_t>(garbage) + kThirdWordHighByte];
        // Only the upper four bits change, to 4: 0xA7 becomes 0x47. This precedes the drop, while
        // the byte surely exists.
        high = static_cast<std::uint8_t>((high & 0x0F) | 0x40);
    }
    // Bytes go from the frame's end, at most a whole frame, so garbage ahead of it stays.
    current_.resize(current_.size() - static_cast<std::size_t>(std::min(dropped, kFrameBytes)));
    currentAt_ = 0;
    ++nextFrame_;
    return true;
}

int SimulatedUnit::take(std::uint8_t* out, int count)
{
    int taken = 0;
    // Queued bytes go first, so an identifier answer can land in the middle of a half-read frame.
    while (taken < count && !outbox_.empty()) {
        out[taken++] = outbox_.front();
        outbox_.pop_front();
    }
    const auto fromCurrent = static_cast<int>(std::min<std::size_t>(current_.size() - currentAt_, count - taken));
    std::copy_n(current_.begin() + static_cast<std::ptrdiff_t>(currentAt_), fromCurrent, out + taken);
    currentAt_ += static_cast<std::size_t>(fromCurrent);
    return taken + fromCurrent;
}

int SimulatedUnit::deliver(std::uint8_t* out, int count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    const Clock::time_point deadline = Clock::now() + timeout;
    int got = 0;
    for (;;) {
        if (unplugged_) return -1;
        got += take(out + got, count - got);
        if (got == count) return got;
        const Clock::time_point now = Clock::now();
        Clock::time_point wakeAt = deadline;
        if (streaming_ && !silent_) {
            const Clock::time_point due = dueTime(nextFrame_);
            if (due <= now) {
                // The result is not needed: the next pass sees an unplug, a silence or a stall in
                // the state itself.
                beginNextFrame(now);
                continue;
            }
            wakeAt = std::min(due, deadline);
        }
        // Tested after the due frames, so even a zero time-out delivers what is already due.
        if (now >= deadline) return got;
        changed_.wait_until(lock, wakeAt);
    }
}

void SimulatedUnit::purgeReceive()
{
    std::lock_guard lock(mutex_);
    outbox_.clear();
    current_.clear();
    currentAt_ = 0;
    // Frames due by now count as arrived and purged: at pace 1, 5.5 ms in, frames 3 to 5 are
    // skipped and 6 is next, and faults set on them do not fire. Without a pace each frame is
    // already due, and the loop would not end.
    if (streaming_ && pace_ > 0) {
        const Clock::time_point now = Clock::now();
        while (dueTime(nextFrame_) <= now)
            ++nextFrame_;
    }
}

}  // namespace unitsim
