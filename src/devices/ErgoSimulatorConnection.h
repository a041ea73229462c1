#pragma once
// Demonstration transport: replays a recorded byte stream of the acquisition
// unit from a file and swallows everything written. The file's first byte is
// the unit's identify reply and the frames follow; the replay wraps to the
// loop offset (1 for the supplied recording), so the reply is read once and
// the frames loop. Only whole frames are played: bytes past the last whole
// frame are left out, so a recording cut short mid-frame loops in step
// instead of feeding its reader half a frame. Every failure is -1.
//
// The replay is paced as the unit sends: each read of more than one byte is
// one frame, and frame n of a paced run is not handed over before the run's
// start plus n frame periods divided by the pace (1 by default, the unit's
// 1000 frames per second; k plays k times faster; 0 never waits). The
// deadlines are absolute, so a replay held up by a loaded machine catches up
// instead of falling behind the clock; a change of pace starts its deadlines
// from that moment.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "devices/ConnectionBase.h"
#include "devices/ReplayClock.h"

struct ErgoSimulatorConnectionTiming {
    std::chrono::microseconds framePeriod{1000};
    std::shared_ptr<ReplayClock> clock = std::make_shared<SteadyReplayClock>();
};

class ErgoSimulatorConnection final : public ConnectionBase {
public:
    using Timing = ErgoSimulatorConnectionTiming;

    // frameBytes 1 plays every byte.
    ErgoSimulatorConnection(const std::string& fileName, int loopOffset, int frameBytes = 1, Timing timing = {});

    // Any thread, at any time: k times the unit's pace, 0 for no pacing.
    void setPace(int pace) { pace_ = pace; }

    // The recording's frames the replay loops over (whole frames after the loop offset).
    long long loopFrames() const;
    // The frame of that loop the replay stood at when the unit's start
    // command was last written: the run's first frame. The
    // replay does not go back to the start on it, as a unit simply starts
    // sending what it measures. Reader's thread, like read and write.
    long long lastStartFrame() const { return lastStartFrame_; }

    int write(const void* buf, int n, int* written) override;
    int read(void* buf, int n, int* read) override;
    int purgeInput() override { return 0; }
    int purgeOutput() override { return 0; }
    // Refuses (-1) a missing, unreadable or empty file, one larger than the
    // int range, and one the replay could not loop in: no whole frame past
    // the loop offset, or a negative offset.
    int open() override;
    int close() override;
    bool canHoldBack() const override { return true; }
    bool hasBytesInFlight() const override { return false; }

private:
    std::string fileName_;
    int loopOffset_;
    int frameBytes_;
    int position_ = 0;
    std::string bytes_;
    int size_ = 0;
    bool open_ = false;
    Timing timing_;
    void waitForFrameDeadline();

    std::atomic<int> pace_{1};
    // The reading thread's own: the pace its deadlines count from, where they start, and the frames since.
    int pacedAt_ = 0;
    ReplayClock::TimePoint pacedSince_{};
    long long pacedFrames_ = 0;
    long long lastStartFrame_ = 0;
};
