/*
 * Plays a 13-lead recording back as an acquisition source, in steps, under the control of a test.
 * The driver polls available(), which prepares the next step once the last is wholly read, and
 * read() hands out its bytes. Position, hold, error, pulses and electrode spans are shared between
 * the test's calls and the driver's, so each public method that touches them takes mutex_, while
 * serveStep() and stopAt() rely on their caller holding it.
 */
#include "support/ScriptedSource.h"

#include <algorithm>
#include <string>

#include "platform/Exception.h"
#include "platform/MainThread.h"

ScriptedSource::Recording ScriptedSource::fromInterleaved(const std::vector<std::int16_t>& values)
{
    Recording recording(kLeadCount);
    // Value 14 goes to lead 1 as its second sample. An incomplete last frame leaves the leads
    // unequal, which the constructor refuses.
    for (std::size_t at = 0; at < values.size(); ++at)
        recording[at % kLeadCount].push_back(values[at]);
    return recording;
}

ScriptedSource::ScriptedSource(Recording recording, int step, int length)
    : recording_(std::move(recording)),
      step_(step),
      length_(length > 0 ? length : static_cast<int>(recording_.empty() ? 0 : recording_.front().size()))
{
    if (step_ < kSmallestStep || step_ > kLargestStep)
        throw Exception("ScriptedSource: a step of " + std::to_string(step_) + " samples");
    // The lead count is compared first, so front() is not reached on an empty recording.
    if (recording_.size() != kLeadCount || recording_.front().size() < kSmallestStep ||
        std::any_of(recording_.begin(), recording_.end(),
                    [&](const std::vector<short>& lead) { return lead.size() != recording_.front().size(); }))
        throw Exception("ScriptedSource: the recording needs 13 leads of one length of at least 67 samples");
}

void ScriptedSource::addPacemakerPulse(int sample)
{
    std::lock_guard lock(mutex_);
    pulses_.push_back(sample);
}

void ScriptedSource::setElectrodeOff(int lead, int first, int last)
{
    std::lock_guard lock(mutex_);
    offSpans_.push_back({lead, first, last});
}

void ScriptedSource::raiseErrorAt(int sample)
{
    std::lock_guard lock(mutex_);
    errorAt_ = sample;
}

void ScriptedSource::holdAt(int sample)
{
    std::lock_guard lock(mutex_);
    // The stretch up to a hold must be empty or at least one smallest step: from sample 1000,
    // holding at 1000 or 1067 is accepted, at 1066 refused.
    if (sample < position_ || (sample > position_ && sample - position_ < kSmallestStep))
        throw Exception("ScriptedSource: cannot hold at sample " + std::to_string(sample) + " from sample " +
                        std::to_string(position_));
    holdAt_ = sample;
    waiting_ = false;
}

void ScriptedSource::release()
{
    std::lock_guard lock(mutex_);
    holdAt_ = -1;
    waiting_ = false;
}

bool ScriptedSource::isWaiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool ScriptedSource::runUntilWaiting(std::chrono::milliseconds stillLimit)
{
    // The limit is on standstill, not on total time: each advance of the position moves the
    // deadline on. The lock is taken only inside isWaiting() and position(), so the driver can
    // keep serving between checks.
    int served = position();
    auto until = std::chrono::steady_clock::now() + stillLimit;
    mainThread().runPendingUntil(
        [&] {
            if (isWaiting()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (const int nowServed = position(); nowServed != served) {
                served = nowServed;
                until = now + stillLimit;
            }
            return now > until;
        },
        std::chrono::milliseconds(1));
    // The driver does not wait for the blocks it hands over: those it handed over before it asked are still queued.
    while (mainThread().runPending() > 0) {
    }
    return isWaiting();
}

int ScriptedSource::position() const
{
    std::lock_guard lock(mutex_);
    return position_;
}

int ScriptedSource::runStart() const
{
    std::lock_guard lock(mutex_);
    return runStart_;
}

int ScriptedSource::baselineRestores() const
{
    std::lock_guard lock(mutex_);
    return baselineRestores_;
}

int ScriptedSource::start()
{
    std::lock_guard lock(mutex_);
    // What the last run served and nobody read is gone, as with the unit.
    bytes_.clear();
    readAt_ = 0;
    pulseQueue_.clear();
    // position_ is not reset, so a new run continues in the recording where the last one stopped,
    // and pulses are counted from here.
    runStart_ = position_;
    waiting_ = false;
    return 0;
}

int ScriptedSource::stop()
{
    std::lock_guard lock(mutex_);
    // Also ends runUntilWaiting() after an error, when serveStep() does not report waiting.
    waiting_ = true;
    return 0;
}

int ScriptedSource::stopAt() const
{
    int stop = length();
    if (holdAt_ >= 0) stop = std::min(stop, holdAt_);
    // An error set behind the position stops at the position: set at 500 when 800 are served, it
    // gives 800, so the remainder cannot go negative.
    if (errorAt_ >= 0) stop = std::min(stop, std::max(errorAt_, position_));
    return stop;
}

int ScriptedSource::available()
{
    std::lock_guard lock(mutex_);
    if (readAt_ == bytes_.size()) serveStep();
    return static_cast<int>(bytes_.size() - readAt_);
}

void ScriptedSource::serveStep()
{
    // Nothing is left only at a poll after the last step was read, so waiting means that the
    // driver has taken all the bytes.
    const int remaining = stopAt() - position_;
    // After the error the driver still takes what was served; the run ends when it stops the source.
    waiting_ = remaining == 0 && !errorRaised();
    if (remaining == 0) return;
    int samples = std::min(step_, remaining);
    // A rest too short for a step of its own joins this one: with a step of 100 and 150 remaining,
    // all 150 are served.
    if (remaining - samples < kSmallestStep) samples = remaining;
    bytes_.clear();
    readAt_ = 0;
    for (int sample = position_; sample < position_ + samples; ++sample) {
        for (const std::vector<short>& lead : recording_) {
            // A length beyond the recording repeats it: sample 1005 of a 1000-sample lead is its
            // sample 5. The bytes go out low first, so -2 becomes FE FF.
            const auto value = static_cast<std::uint16_t>(lead[static_cast<std::size_t>(sample) % lead.size()]);
            bytes_.push_back(static_cast<char>(value & 0xFF));
            bytes_.push_back(static_cast<char>(value >> 8));
        }
    }
    for (int pulse : pulses_) {
        // Pulses are queued relative to the run's start: 1500 in a run begun at 1000 gives 500.
        // One added behind the position is not queued.
        if (pulse >= position_ && pulse < position_ + samples) pulseQueue_.push_back(pulse - runStart_);
    }
    position_ += samples;
}

int ScriptedSource::read(char* dst, int n)
{
    std::lock_guard lock(mutex_);
    // Reading does not prepare a step; it returns 0 until available() has served more.
    const auto count = std::min(static_cast<std::size_t>(std::max(n, 0)), bytes_.size() - readAt_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(readAt_), count, dst);
    readAt_ += count;
    return static_cast<int>(count);
}

int ScriptedSource::nextPacemakerPulse()
{
    std::lock_guard lock(mutex_);
    if (pulseQueue_.empty()) return -1;
    const int frame = pulseQueue_.front();
    pulseQueue_.pop_front();
    return frame;
}

void ScriptedSource::requestBaselineRestore()
{
    std::lock_guard lock(mutex_);
    ++baselineRestores_;
}

bool ScriptedSource::isElectrodeOff(int lead)
{
    std::lock_guard lock(mutex_);
    // Judged at the last sample served, both ends of a span included. A span inside one step goes
    // unseen: with steps of 100 from 0, samples 99 and 199 are checked, so 110 to 150 never shows.
    const int last = position_ - 1;
    return std::any_of(offSpans_.begin(), offSpans_.end(), [&](const OffSpan& span) {
        return span.lead == lead && last >= span.first && last <= span.last;
    });
}

bool ScriptedSource::hasError()
{
    std::lock_guard lock(mutex_);
    return errorRaised();
}
