/*
 * Keeps at most one end reason from the figures reported after each block; until one is stored,
 * the interruption flag is read afresh at every query.
 */
#include "headless-session/RunSupervisor.h"

void RunSupervisor::watch(double receivedSec, bool started, double recordingTimeSec)
{
    received_ = receivedSec;
    if (!started) {
        if (receivedSec >= kNoBeatSec) endWith(RunEnd::NoBeat);
        return;
    }
    if (recordingTimeSec != recordingTime_) {
        recordingTime_ = recordingTimeSec;
        receivedWhenItMoved_ = receivedSec;
    } else if (receivedSec - receivedWhenItMoved_ >= kStalledRecordingSec) {
        endWith(RunEnd::Stalled);
    }
}

std::optional<RunEnd> RunSupervisor::end() const
{
    if (!end_ && interruption_ != nullptr && interruption_->load()) return RunEnd::Interrupted;
    return end_;
}

void RunSupervisor::endWith(RunEnd end)
{
    if (end_) return;
    // An interruption already raised takes precedence: a stall found after it is stored as
    // Interrupted, not Stalled.
    end_ = this->end().value_or(end);
    receivedAtEnd_ = received_;
}
