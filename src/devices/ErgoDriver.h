#pragma once
// The processing thread between the acquisition source and the stress-test
// manager. It starts the source, polls it, takes the derived samples out in
// blocks of more than a fifteenth of a second and at most one second, or of
// the timing's fixed size (a failed source's last samples in whatever blocks
// remain), zeroes
// the leads the operator switched off, and on the main thread (waiting for
// each call) hands over the block's pacemaker pulses, appends the block to
// the signal and sends the new-data notice. A source that does not start,
// fails while running or does not stop cleanly becomes one
// communication-error notice; so does a main-thread call that throws.
//
// The source, the signal and the observers are not owned. Made, started,
// stopped and destroyed on the main thread: the constructor makes the
// calling thread the main thread where none was chosen yet.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/ErgoDriverObserver.h"
#include "devices/Source.h"
#include "platform/MainThread.h"
#include "platform/ObserverList.h"
#include "signal/core/Signal.h"

struct ErgoDriverTiming {
    std::chrono::milliseconds poll{100};
    // 0: each block is what is waiting. N: each block is exactly N samples,
    // waited for, so an unpaced replay hands the test the same blocks on every
    // run however its threads are scheduled (N within the source's queue).
    int fixedBlock = 0;
};

class ErgoDriver {
public:
    using Timing = ErgoDriverTiming;

    ErgoDriver(Source* source, TSignal* signal, Timing timing = {});
    // Stops a thread still running, serving its main-thread calls meanwhile.
    ~ErgoDriver();
    ErgoDriver(const ErgoDriver&) = delete;
    ErgoDriver& operator=(const ErgoDriver&) = delete;

    int start();
    // Asks the thread to end and runs its main-thread calls until it has. Never
    // from inside one of them (asserted): it could not finish.
    int stop();

    void addObserver(ErgoDriverObserver* observer) { observers_.add(observer); }
    // lead: a channel of the signal; another is traced and changes nothing.
    void setClearLead(int lead, bool clear);
    std::vector<bool> getClearLeads() const;
    void restoreBaseline() { source_->requestBaselineRestore(); }
    bool isElectrodeOff(int lead) { return source_->isElectrodeOff(lead); }
    TSignal* getSignal() const { return signal_; }

private:
    // The thread body.
    void Execute();
    void processBlocks();
    // Hands over up to a second of the samples waiting; false when none were.
    bool deliverBlock(int waiting);
    // Waits one poll, or less when stop is called.
    void sleep();
    bool terminationRequested();
    void clearLeads(int samples);
    // The pulses of the frames read so far, in the source's order.
    void handOverBlockPulses();

    // Each on the main thread, waiting for it.
    template <class Call>
    void onMainThread(Call call);
    void notifyPacemakerPulse(int sample);
    void appendData();
    void notifyNewData();
    // Never throws: a failure of the notice itself is only traced.
    void notifyCommunicationError();

    MainThread& mainThread_;
    ObserverList<ErgoDriverObserver> observers_;
    Source* source_;
    TSignal* signal_;
    std::unique_ptr<std::atomic<bool>[]> clearFlags_;
    int bytesPerSample_;
    int valueBytes_;
    int minimumBlock_;
    int maximumBlock_;
    std::vector<char> block_;
    int blockBytes_ = 0;
    int samplesRead_ = 0;    // since the source started
    int pendingPulse_ = -1;  // a frame's pulse not handed over yet
    Timing timing_;

    std::thread thread_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool terminate_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<bool> inMainThreadCall_{false};
};
