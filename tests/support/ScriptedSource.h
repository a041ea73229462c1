#pragma once
// An acquisition source that plays a 13-lead recording (1000 Hz) to the real
// driver thread in fixed steps, so that a run through the driver is the same
// block for block every time. A step is queued only when the driver asks for
// bytes and the step before has been read whole, so the driver never waits
// for a poll while the recording plays. The script puts pacemaker pulses and
// electrode-off spans at recording samples, raises the error flag at one, and
// holds the recording at one until released, so that a test can act at an
// exact recording time.
//
// Each start goes on from where the last run stopped (the patient does not
// stop); frame numbers count from the start, as the unit's do. The script and
// the hold are set on the test's thread before the start or while the driver
// waits; the driver thread reads.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "devices/ErgoDevice.h"
#include "devices/Source.h"

class ScriptedSource final : public Source {
public:
    static constexpr int kLeadCount = 13;
    // The driver takes a block only when more than a fifteenth of a second waits.
    static constexpr int kSmallestStep = 67;
    // A short tail before a stop joins the step before it, and a block holds at most one second.
    static constexpr int kLargestStep = 1000 - (kSmallestStep - 1);

    // One vector of samples per lead.
    using Recording = std::vector<std::vector<short>>;
    // From values interleaved 13 per sample, as the generator gives them.
    static Recording fromInterleaved(const std::vector<std::int16_t>& values);

    // Throws Exception for a step outside kSmallestStep..kLargestStep, or a
    // recording without 13 leads of one length of at least kSmallestStep.
    // With a length, the recording is played over and over up to that many
    // samples: an hour's test without an hour's recording in memory.
    ScriptedSource(Recording recording, int step, int length = 0);

    void addPacemakerPulse(int sample);
    // The lead's electrode is off while the last sample served is in first..last.
    void setElectrodeOff(int lead, int first, int last);
    // The flag rises once the samples before this one are served.
    void raiseErrorAt(int sample);
    // Serves up to the sample before this one, then waits; a new hold (or
    // release) lets a waiting driver go on. Throws Exception for a sample
    // already served or fewer than kSmallestStep samples ahead (the driver
    // would never take them): a hold is exact.
    void holdAt(int sample);
    // Plays on to the end of the recording.
    void release();

    // The driver asked for bytes where there are none to give (at the hold or
    // the end), or stopped the source (after the error, once it has taken
    // what was served): every main-thread call for what was served is queued.
    bool isWaiting() const;
    // On the main thread: runs the driver's main-thread calls until it waits,
    // and then those still queued; false when nothing more was served for that
    // long. A busy computer only slows the replay (an hour of it may take
    // minutes), a hang stops it.
    bool runUntilWaiting(std::chrono::milliseconds stillLimit = std::chrono::seconds(120));
    // Recording samples served so far.
    int position() const;
    // The recording sample the last start went on from: where a run that
    // stopped of its own accord left the recording.
    int runStart() const;
    int baselineRestores() const;

    int start() override;
    int stop() override;
    int available() override;
    int read(char* dst, int n) override;
    int nextPacemakerPulse() override;
    void requestBaselineRestore() override;
    bool isElectrodeOff(int lead) override;
    int identify() override { return 0; }
    int getChannelCount() override { return kLeadCount; }
    int getSampleRate() override { return unit_.sampleRate; }
    int getSampleSize() override { return 2; }
    int getResolution() override { return unit_.resolution; }
    double getMinValue() override { return unit_.minValue; }
    double getMaxValue() override { return unit_.maxValue; }
    bool hasError() override;

private:
    struct OffSpan {
        int lead, first, last;
    };

    int length() const { return length_; }
    // Where serving stops next: the hold, the error or the end.
    int stopAt() const;
    bool errorRaised() const { return errorAt_ >= 0 && position_ >= errorAt_; }
    void serveStep();

    const Recording recording_;
    const int step_;
    const int length_;
    const ErgoDeviceDescription unit_;

    mutable std::mutex mutex_;
    std::vector<int> pulses_;
    std::vector<OffSpan> offSpans_;
    int errorAt_ = -1;
    int holdAt_ = -1;
    int position_ = 0;
    int runStart_ = 0;
    std::vector<char> bytes_;
    std::size_t readAt_ = 0;
    std::deque<int> pulseQueue_;
    bool waiting_ = false;
    int baselineRestores_ = 0;
};
