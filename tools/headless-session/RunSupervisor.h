#pragma once
// What ends a headless test besides its protocol's planned end, watched in one
// place from the first block of the detecting manager on:
//   - the acquisition's communication error;
//   - no valid beat within kNoBeatSec of ECG: the protocol starts only on a
//     beat, so without one the test would never start nor end;
//   - the recording time standing still while kStalledRecordingSec of ECG
//     arrive (the study's signal cannot be written: a full disk, a file-size
//     limit); the operator at the window sees the clock stand still and ends
//     the test, while a shorter failure heals;
//   - the operator's end command; given before any beat, the test never began;
//   - a termination request (SIGINT, SIGTERM).
// The first of these that happens is the run's end; later ones change nothing.

#include <atomic>
#include <optional>

enum class RunEnd { Completed, Acquisition, Stalled, NoBeat, Interrupted };

class RunSupervisor {
public:
    static constexpr double kStalledRecordingSec = 30;
    static constexpr double kNoBeatSec = 60;

    // interruption, when given, is set from a signal handler and outlives this.
    explicit RunSupervisor(const std::atomic<bool>* interruption = nullptr) : interruption_(interruption) {}

    void acquisitionFailed() { endWith(RunEnd::Acquisition); }
    // The operator's end command: the test ends as completed once it records.
    void endCommanded(bool recording) { endWith(recording ? RunEnd::Completed : RunEnd::NoBeat); }
    // After each block of the detecting manager until the protocol ends: the
    // seconds of ECG it received, whether the protocol has started, and its
    // recording time.
    void watch(double receivedSec, bool started, double recordingTimeSec);
    // Why the run must end now; none while it goes on. The planned end of the
    // protocol is the caller's to see.
    std::optional<RunEnd> end() const;
    // The seconds of ECG received when the run was ended.
    double receivedAtEndSec() const { return receivedAtEnd_; }

private:
    void endWith(RunEnd end);

    const std::atomic<bool>* interruption_;
    std::optional<RunEnd> end_;
    double recordingTime_ = -1;
    double receivedWhenItMoved_ = 0;
    double received_ = 0;
    double receivedAtEnd_ = 0;
};
