/*
 * Passes calls from worker threads to the main thread through one queue under a mutex. Both
 * invokeAndWait and post wrap the call in a shared Pending and enqueue it; runOne takes the
 * oldest, runs it and marks it done, which releases a waiting worker. runPending and
 * runPendingUntil are the two ways of draining, and both go through runOne.
 */
#include "platform/MainThread.h"

#include <utility>

// Shared by the queue and a waiting caller, so it lives until both have let go. done is read and
// written under mutex_.
struct MainThread::Pending {
    std::function<void()> call;
    std::exception_ptr error;
    bool done = false;
    std::condition_variable finished;
};

MainThread::MainThread() : mainId_(std::this_thread::get_id()) {}

void MainThread::invokeAndWait(const std::function<void()>& call)
{
    // Queued from the main thread itself, the call would wait for a drain that this very wait
    // holds up.
    if (isMainThread()) {
        call();
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->call = call;
    enqueue(pending);
    std::unique_lock lock(mutex_);
    pending->finished.wait(lock, [&] { return pending->done; });
    if (pending->error) std::rethrow_exception(pending->error);
}

void MainThread::post(std::function<void()> call)
{
    auto pending = std::make_shared<Pending>();
    pending->call = std::move(call);
    enqueue(std::move(pending));
}

void MainThread::enqueue(std::shared_ptr<Pending> pending)
{
    bool wasEmpty = false;
    {
        const std::lock_guard lock(mutex_);
        wasEmpty = queue_.empty();
        // Tested and pushed under one lock, so of several workers arriving at an empty queue just
        // one sees it empty and wakes the main thread.
        queue_.push_back(std::move(pending));
        // A main thread waits only on an empty queue.
        if (wasEmpty) queued_.notify_all();
    }
    if (wasEmpty) wakeMainThread();
}

bool MainThread::runOne()
{
    std::unique_lock lock(mutex_);
    if (queue_.empty()) return false;
    auto pending = queue_.front();
    queue_.pop_front();
    // The call runs unlocked, so it may itself post or drain the queue without deadlock.
    lock.unlock();
    try {
        pending->call();
    } catch (...) {
        pending->error = std::current_exception();
    }
    // error is stored before done is set under the lock, so a waiter that sees done also sees the
    // error.
    lock.lock();
    pending->done = true;
    pending->finished.notify_all();
    return true;
}

int MainThread::runPending()
{
    std::size_t waiting = 0;
    {
        const std::lock_guard lock(mutex_);
        waiting = queue_.size();
    }
    int count = 0;
    // With 3 calls waiting and 2 more queued meanwhile, this runs 3 and leaves 2 for the next
    // wake-up. runOne may find the queue empty earlier if a call drained it itself.
    while (static_cast<std::size_t>(count) < waiting && runOne())
        ++count;
    // A worker that queued behind them found the queue busy and woke nobody.
    bool more = false;
    {
        const std::lock_guard lock(mutex_);
        more = !queue_.empty();
    }
    if (more) wakeMainThread();
    return count;
}

void MainThread::runPendingUntil(const std::function<bool()>& done, std::chrono::milliseconds pollInterval)
{
    for (;;) {
        while (runOne())
            if (done()) return;
        if (done()) return;
        std::unique_lock lock(mutex_);
        queued_.wait_for(lock, pollInterval, [&] { return !queue_.empty(); });
    }
}

namespace {
MainThread* currentMainThread = nullptr;
}

MainThread& mainThread()
{
    static MainThread headless;
    return currentMainThread ? *currentMainThread : headless;
}

void setMainThread(MainThread* thread)
{
    currentMainThread = thread;
}
