#pragma once
// Worker threads hand work to the main thread and wait for it ("run on the
// main thread and wait"), or leave it there without waiting (post). The calls
// queue here; the main thread runs them
// when its event loop wakes (Qt) or when its owner drains the queue (headless).
// Only a call that finds the queue empty wakes the main thread: the drain
// that wake-up brings runs every call queued behind it, so a main thread
// that fell behind takes all that waits in one wake-up.
//
// A worker's owner that stops the worker from the main thread must not simply
// join it: the worker may be waiting for a call only the main thread can run.
// runPendingUntil keeps running queued calls while it waits, so stopping
// never deadlocks.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class MainThread {
public:
    MainThread();
    virtual ~MainThread() = default;
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;

    // The thread that constructed the process's main thread object, or the one given.
    bool isMainThread() const { return std::this_thread::get_id() == mainId_; }
    void setMainThreadId(std::thread::id id) { mainId_ = id; }

    // Runs call on the main thread and returns when it has run. On the main thread
    // it runs at once. An exception thrown by call is rethrown to the caller.
    void invokeAndWait(const std::function<void()>& call);
    // Queues call for the main thread and returns at once, from any thread (the
    // main thread's own call runs at its next drain, never inside the caller). An
    // exception thrown by call is dropped: nobody waits for it.
    void post(std::function<void()> call);

    // Main thread only: runs every call queued when it starts and returns how
    // many ran. Calls queued meanwhile wait for the next wake-up, which it asks
    // for: a worker that outpaces the main thread cannot keep it in here, away
    // from its event loop.
    int runPending();

    // Main thread only: runs queued calls until done() is true. done is checked
    // after every call and at least every pollInterval; calls still queued then
    // wait for the next drain.
    void runPendingUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds pollInterval = std::chrono::milliseconds(10));

protected:
    // Called (from the worker) after a call was queued into an empty queue; the Qt version posts an event.
    virtual void wakeMainThread() {}

private:
    struct Pending;
    void enqueue(std::shared_ptr<Pending> pending);
    // Runs the oldest queued call; false when none was queued.
    bool runOne();

    std::thread::id mainId_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::shared_ptr<Pending>> queue_;
};

// The process's main thread object: a plain one (drained by its owner) until
// the program installs the Qt one. The object set must outlive its users.
MainThread& mainThread();
void setMainThread(MainThread* thread);
