#pragma once
// The processing thread between the acquisition source and the stress-test
// manager. It starts the source, polls it, takes the derived samples out in
// blocks of more than a fifteenth of a second and at most one second, or of
// the timing's fixed size (a failed source's last samples in whatever blocks
// remain), zeroes the leads the operator switched off, and hands each block
// over to the main thread with the pacemaker pulses that come before it.
// There each block, in one call, hands over its pulses, is appended to the
// signal and sends the new-data notice.
//
// The thread does not wait for the main thread to handle a block: it reads
// the next one as soon as the main thread has taken the last, so a main
// thread that is behind finds each block waiting when it is done with one and
// never waits for the thread, and one that keeps up takes each block as soon
// as it is read. The hand-off holds one block (a second of an unpaced
// replay's fixed blocks), so the source's read-ahead stays bounded by its own
// queue and the hand-off. Once stop is called the thread reads no more (but
// for an unpaced replay, see stopReadAhead); it stops the source after the
// main thread has taken every block handed over.
//
// A source that does not start, fails while running or does not stop cleanly
// becomes one communication-error notice; so does a block whose handling on
// the main thread throws (the blocks queued behind it are dropped).
//
// The source, the signal and the observers are not owned. Made, started,
// stopped and destroyed on the main thread: the constructor makes the
// calling thread the main thread where none was chosen yet.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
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
    // With fixed blocks, the samples the source's queue holds when full (0: no wait). The thread asked to stop then
    // fills its hand-off beyond what the main thread had taken and lets the source fill its queue, each wait bounded
    // by seconds, before it stops the source:
    // an unpaced replay stops on the same frame however fast the threads ran, so the test after it starts there.
    // A source that had given nothing when the stop was asked for is stopped at once, as it stands.
    int stopReadAhead = 0;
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
    // As it was when the last block the main thread took was read (the source's own answer before the first):
    // the state that goes with the signal the main thread has, not with the blocks read ahead of it.
    bool isElectrodeOff(int lead);
    TSignal* getSignal() const { return signal_; }

private:
    // One block's samples and the pulses of the frames up to its end that came before it.
    struct Block {
        std::vector<char> bytes;
        std::vector<int> pulses;
        std::vector<bool> electrodesOff;  // by channel, when the block was read
    };

    // The thread body.
    void Execute();
    // Until stop is called (true) or the run fails (false).
    bool processBlocks();
    // Whether a stop waits for the source to fill up (stopReadAhead).
    bool settlesSource() const;
    // That wait, once stop was called.
    void settleSource();
    // Waits until the source holds that many samples, it failed, or the wait's bound has passed.
    void waitForSource(int samples);
    // The samples of the next block when enough wait for one; 0 otherwise.
    int waitingBlock();
    // Hands over up to a second of the samples waiting; false when none were, or when stop was called and the
    // hand-off is full (unless evenWhenStopping: then it waits for room).
    bool deliverBlock(int waiting, bool evenWhenStopping = false);
    // The blocks the hand-off holds at most.
    int roomBlocks() const;
    // An unpaced replay's thread asked to stop has handed over a full hand-off beyond what the main thread had
    // taken then.
    bool handOffFilledSinceStop();
    // Waits one poll, or less when stop is called.
    void sleep();
    bool terminationRequested();
    void clearLeads(std::vector<char>& bytes, int samples);
    // The pulses of the frames read so far, in the source's order.
    std::vector<int> takeBlockPulses();
    // Returns once the hand-off has room for a block (true) or stop was called (whether it has; unless
    // evenWhenStopping).
    bool waitForRoom(bool evenWhenStopping);
    // Returns once the main thread has taken every block handed over.
    void waitUntilTaken();
    // Queues the block for the main thread.
    void handOver(Block block);
    // On the main thread: the oldest block handed over, its pulses, its samples and its notice.
    void takeBlock();
    bool blockFailed();

    // Each on the main thread, waiting for it.
    template <class Call>
    void onMainThread(Call call);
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
    int samplesRead_ = 0;    // since the source started
    int pendingPulse_ = -1;  // a frame's pulse not handed over yet
    Timing timing_;

    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool terminate_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<bool> inMainThreadCall_{false};

    // Under lock_ too.
    std::condition_variable handOffChanged_;
    std::deque<Block> handOff_;
    bool blockFailed_ = false;  // a block's handling threw: the run ends
    int handedBlocks_ = 0;      // since the start
    int takenBlocks_ = 0;       // by the main thread, since the start
    int takenAtStop_ = 0;

    std::vector<bool> electrodesOff_;  // main thread only: the last block taken's
};
