/*
 * Keeps requested tones under a mutex and serves one process-wide beeper, a recording one unless
 * another has been set.
 */
#include "platform/Beep.h"

void RecordingBeeper::beep(int frequencyHz, int durationMs)
{
    const std::lock_guard lock(mutex_);
    tones_.push_back({frequencyHz, durationMs});
}

std::vector<RecordingBeeper::Tone> RecordingBeeper::tones() const
{
    const std::lock_guard lock(mutex_);
    // The copy is made before the lock is released.
    return tones_;
}

void RecordingBeeper::clear()
{
    const std::lock_guard lock(mutex_);
    tones_.clear();
}

namespace {

Beeper* currentBeeper = nullptr;

}  // namespace

Beeper& beeper()
{
    static RecordingBeeper headless;
    return currentBeeper ? *currentBeeper : headless;
}

void setBeeper(Beeper* beeper)
{
    currentBeeper = beeper;
}
