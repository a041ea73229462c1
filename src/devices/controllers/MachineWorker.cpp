/*
 * Runs a controller on a thread of its own, so that giving an order does not wait for the machine.
 * The owner's calls queue orders under the mutex; run takes them one by one, carries them out with
 * the mutex released and posts each result to the main thread, where the handlers are called.
 * Shared holds what both sides use and belongs to both, so it outlives a worker destroyed while
 * the machine is still busy. finish drops the queued orders except stops, then waits for the
 * thread until its deadline.
 */
#include "devices/controllers/MachineWorker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include <pthread.h>

#include "devices/controllers/AttemptListener.h"
#include "devices/controllers/ErgoController.h"
#include "platform/MainThread.h"

namespace {

struct Order {
    MachineWorker::Command command;
    std::vector<MachineWorker::Target> targets;
    std::string type;
    std::string port;
};

}  // namespace

// What the thread and the owner share: the thread keeps it alive after a finish that did not wait it out.
struct MachineWorker::Shared {
    explicit Shared(MainThread& owner) : owner(owner) {}

    MainThread& owner;  // the main thread when the worker was made
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Order> queue;
    bool running = false;
    bool finishing = false;
    bool ended = false;
    bool sendAfterRefusals = false;
    // Results posted to the main thread whose handler has not yet returned.
    int undelivered = 0;
    std::unique_ptr<TErgoController> controller;  // the thread's alone once it runs
    ResultHandler handler;                        // main thread only; empty once the owner is gone
    AttemptHandler attemptHandler;                // main thread only; empty once the owner is gone
};

MachineWorker::MachineWorker(std::unique_ptr<TErgoController> controller, std::chrono::milliseconds stopWait)
    : shared_(std::make_shared<Shared>(mainThread())), stopWait_(stopWait)
{
    shared_->controller = std::move(controller);
    thread_ = std::thread(run, shared_);
}

MachineWorker::MachineWorker(std::chrono::milliseconds stopWait) : MachineWorker(nullptr, stopWait) {}

// Empties the handlers first, so results still on their way to the main thread find none to call.
// When the stop wait runs out, the thread is detached and finishes on its own share of the state.
MachineWorker::~MachineWorker()
{
    shared_->handler = nullptr;
    shared_->attemptHandler = nullptr;
    if (!finish(std::chrono::steady_clock::now() + stopWait_)) thread_.detach();
}

void MachineWorker::setResultHandler(ResultHandler handler)
{
    shared_->handler = std::move(handler);
}

void MachineWorker::setAttemptHandler(AttemptHandler handler)
{
    shared_->attemptHandler = std::move(handler);
}

void MachineWorker::sendAfterRefusals()
{
    const std::lock_guard lock(shared_->mutex);
    shared_->sendAfterRefusals = true;
}

void MachineWorker::open(const std::string& type, const std::string& port)
{
    post(Command::Open, {}, type, port);
}

void MachineWorker::start()
{
    post(Command::Start);
}

void MachineWorker::targets(std::vector<Target> targets)
{
    post(Command::Targets, std::move(targets));
}

void MachineWorker::stop()
{
    post(Command::Stop);
}

void MachineWorker::check()
{
    post(Command::Check);
}

// Orders given after finish has begun are dropped. Targets waiting at the end of the queue are
// replaced whole by newer ones, so a group must name every target it needs; with a start or stop
// between them, both groups stay.
void MachineWorker::post(Command command, std::vector<Target> targets, std::string type, std::string port)
{
    const std::lock_guard lock(shared_->mutex);
    if (shared_->finishing) return;
    std::deque<Order>& queue = shared_->queue;
    if (command == Command::Targets && !queue.empty() && queue.back().command == Command::Targets)
        queue.back().targets = std::move(targets);
    else
        queue.push_back({command, std::move(targets), std::move(type), std::move(port)});
    shared_->changed.notify_all();
}

bool MachineWorker::finish(std::chrono::steady_clock::time_point deadline)
{
    if (!thread_.joinable()) return true;
    std::unique_lock lock(shared_->mutex);
    if (!shared_->finishing) {
        shared_->finishing = true;
        // Stops stay, so the machine is still told to stop; an order already running is not
        // interrupted.
        std::erase_if(shared_->queue, [](const Order& order) { return order.command != Command::Stop; });
        shared_->changed.notify_all();
    }
    if (!shared_->changed.wait_until(lock, deadline, [this] { return shared_->ended; })) return false;
    lock.unlock();
    thread_.join();
    return true;
}

bool MachineWorker::isSettled() const
{
    const std::lock_guard lock(shared_->mutex);
    // An order passes from queue to running to undelivered without the lock being released in
    // between, so it is always seen in one of them.
    return shared_->queue.empty() && !shared_->running && shared_->undelivered == 0;
}

namespace {

// How many targets were accepted before the first refused one.
std::size_t sendTargets(TErgoController& controller, const std::vector<MachineWorker::Target>& targets)
{
    std::size_t accepted = 0;
    // With speed accepted and incline refused this ends at 1; targets after the refused one are
    // not sent, yet apply still runs.
    while (accepted < targets.size() && controller.setParam(targets[accepted].name.c_str(), targets[accepted].value))
        ++accepted;
    controller.apply();
    return accepted;
}

// Runs one order on the controller; an open replaces it.
MachineWorker::Result carryOut(const Order& order, std::unique_ptr<TErgoController>& controller)
{
    MachineWorker::Result result{order.command, false, {}, -1, 0};
    if (order.command == MachineWorker::Command::Open) {
        // The old controller goes first, so that a port both use can be closed before it is opened
        // again. After a failed open none is left, and later orders are refused.
        controller.reset();
        try {
            controller.reset(TErgoController::createController(order.type.c_str(), order.port.c_str()));
            result.accepted = true;
            result.machineType = controller->getType();
        } catch (const std::exception& failure) {
            result.failure = failure.what();
        }
        return result;
    }
    if (!controller) return result;
    switch (order.command) {
        case MachineWorker::Command::Start:
            result.accepted = controller->start();
            break;
        case MachineWorker::Command::Targets:
            result.acceptedTargets = sendTargets(*controller, order.targets);
            result.accepted = result.acceptedTargets == order.targets.size();
            break;
        case MachineWorker::Command::Stop:
            result.accepted = controller->stop();
            break;
        case MachineWorker::Command::Check:
            result.accepted = controller->check();
            break;
        case MachineWorker::Command::Open:
            break;
    }
    return result;
}

}  // namespace

void MachineWorker::run(const std::shared_ptr<Shared>& shared)
{
    ::pthread_setname_np(::pthread_self(), "ergo-machine");
    Command running = Command::Open;
    setAttemptListener([&shared, &running](int attempt, int attempts) {
        // The command is copied now, as running may already name the next order when the main
        // thread gets to this.
        shared->owner.post([shared, command = running, attempt, attempts] {
            if (const AttemptHandler handler = shared->attemptHandler) handler(command, attempt, attempts);
        });
    });
    bool refused = false;
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return !shared->queue.empty() || shared->finishing; });
        // Finishing ends the loop only once the queue is empty, so the stops left in it still go
        // out.
        if (shared->queue.empty()) break;
        const Order order = std::move(shared->queue.front());
        shared->queue.pop_front();
        // After a refusal only stops go out, until an open makes a new controller.
        if (refused && !shared->sendAfterRefusals && order.command != Command::Stop && order.command != Command::Open)
            continue;
        shared->running = true;
        running = order.command;
        lock.unlock();
        Result result;
        try {
            result = carryOut(order, shared->controller);
        } catch (const std::exception& failure) {
            // An exception never leaves the thread: the machine counts as refusing, and the owner hears why.
            result = {order.command, false, failure.what(), -1, 0};
        } catch (...) {
            result = {order.command, false, {}, -1, 0};
        }
        // Only an accepted open clears a refusal; an accepted stop does not, so a start after it
        // is skipped without a result unless sendAfterRefusals was called.
        refused = (refused && order.command != Command::Open) || !result.accepted;
        lock.lock();
        shared->running = false;
        ++shared->undelivered;
        shared->owner.post([shared, result] {
            // A copy: the handler may end its owner, which empties it.
            if (const ResultHandler handler = shared->handler) handler(result);
            // Counted down after the handler returns, so isSettled called from the handler still
            // gives false.
            const std::lock_guard delivered(shared->mutex);
            --shared->undelivered;
        });
    }
    lock.unlock();
    // Its own threads and port end here, not on the owner's thread.
    shared->controller.reset();
    lock.lock();
    // Set only after the controller is destroyed, so an owner whose wait succeeds knows the
    // controller is gone.
    shared->ended = true;
    shared->changed.notify_all();
}
