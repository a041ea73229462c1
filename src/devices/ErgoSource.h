#pragma once
// The acquisition source over the USB acquisition unit. Its own thread
// (started by start) sends STOP and START, then reads frame after frame
// until asked to stop or a read fails; for each frame it queues the
// pacemaker pulse, counts the electrode-off frames of each channel, and
// queues the 13 derived leads (26 bytes). The driver thread drains the byte
// and pulse queues, each under its own lock.
//
// The sample queue holds a few seconds: a replay, which can be held back,
// waits there for the driver, so an unpaced replay reads only that far ahead
// of the test and its memory stays put. A real unit cannot be held back (its
// chip would drop frames), so for it a full queue doubles instead, traced:
// no frame of a real unit is ever dropped here. The queue's high-water mark
// is traced each time it reaches another whole second of signal.
// A failure inside the thread is traced ("Report Error: ..."), sets the
// error flag for good and ends the thread.
//
// The thread is named "ergo-source" (as ps and top show it).
//
// Codes: -30102 the thread could not be created, -30103 it did not end
// within the stop wait (5000 ms).

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "devices/ErgoDevice.h"
#include "devices/SampleQueue.h"
#include "devices/Source.h"

struct ErgoSourceTiming {
    std::chrono::milliseconds stopWait{5000};
    std::size_t queueSamples = 4000;
};

class ErgoSource final : public Source {
public:
    using Timing = ErgoSourceTiming;

    static constexpr int kLeadCount = 13;
    static constexpr int kSampleBytes = 2 * kLeadCount;
    // A channel is off after more than this many consecutive off frames (half a second).
    static constexpr int kElectrodeOffFrames = 500;
    static constexpr int kThreadNotCreated = -30102;
    static constexpr int kThreadDidNotEnd = -30103;

    using UnitSamples = std::array<std::uint16_t, ErgoDevice::kChannelCount>;
    using DerivedSample = std::array<std::int16_t, kLeadCount>;

    // The 13 leads from the unit's ten codes, with c_k = code of tag k - 2048:
    //   I = c3, II = c2, III = c1, aVR = clamp(-(c2 + c3) / 2),
    //   aVL = clamp((c3 - c1) / 2), aVF = clamp((c2 + c1) / 2), V1 = c4, V2 = c5,
    //   V3 = c8, V4 = c7, V5 = c10, V6 = c9, CM5 = -c6,
    // "/ 2" truncating toward zero and clamp() keeping -2048..2047. CM5 is not
    // clamped: a tag-6 code of 0 gives 2048.
    static DerivedSample deriveLeads(const UnitSamples& samples);

    // The unit is not owned.
    explicit ErgoSource(ErgoDevice* unit, Timing timing = {});
    // Stops and waits for a thread still running.
    ~ErgoSource() override;
    ErgoSource(const ErgoSource&) = delete;
    ErgoSource& operator=(const ErgoSource&) = delete;

    // Empties both queues, so that sample k of a run is its frame k, then
    // starts the thread; a source already acquiring goes on as it is.
    int start() override;
    // Asks the thread to end and waits up to the stop wait; after -30103 it
    // still waits for the thread (which the transport's read time-out bounds).
    int stop() override;
    // Whether the thread still runs: a read failure ends it by itself. Asks nothing of it, so an owner can stop
    // only a source that needs it (stop traces even on a stopped one).
    bool isAcquiring();
    int available() override;
    int read(char* dst, int n) override;
    int nextPacemakerPulse() override;
    void requestBaselineRestore() override { baselineRequested_ = true; }
    bool isElectrodeOff(int lead) override;
    int identify() override { return unit_->identify(); }
    int getChannelCount() override { return kLeadCount; }
    int getSampleRate() override { return description_.sampleRate; }
    int getSampleSize() override { return 2; }
    int getResolution() override { return description_.resolution; }
    double getMinValue() override { return description_.minValue; }
    double getMaxValue() override { return description_.maxValue; }
    bool hasError() override { return error_; }

    // For measurements: the most bytes the queue has held at once, and the
    // CPU time the thread has taken in all its runs that have ended.
    std::size_t peakQueuedBytes();
    std::chrono::nanoseconds threadCpuTime() const { return std::chrono::nanoseconds(threadCpuNs_.load()); }

private:
    // The thread body.
    void acquire();
    void readFrames();
    void processFrame(const ErgoFrame& frame);
    // Drops the sample only when asked to stop while waiting for room.
    void queueSample(const char* sample);
    void zeroElectrodeCounters();
    void traceIntegrityError(int frameNumber);
    void reportError(const char* text);

    std::thread thread_;
    ErgoDevice* unit_;
    ErgoDeviceDescription description_;
    Timing timing_;

    std::mutex pacemakerLock_;
    std::deque<int> pacemakerQueue_;
    std::mutex byteLock_;
    std::condition_variable roomFreed_;
    SampleQueue byteQueue_;
    std::size_t tracedPeakSeconds_ = 0;
    std::atomic<std::int64_t> threadCpuNs_{0};

    std::atomic<bool> stopRequested_{true};
    std::atomic<bool> baselineRequested_{false};
    std::atomic<bool> error_{false};
    std::array<std::atomic<int>, ErgoDevice::kChannelCount> electrodeCounters_{};

    std::mutex runningLock_;
    std::condition_variable threadEnded_;
    bool running_ = false;
};
