/*
 * Runs the work on its own thread and posts its end to the context's event loop, where a shared
 * Delivery decides whether anyone still wants it.
 */
#include "ui/main/BackgroundJob.h"

#include <QMetaObject>
#include <atomic>
#include <memory>

// Shared with the queued call, which may come after the job is gone.
struct BackgroundJob::Delivery {
    std::atomic<bool> wanted{true};
    Done done;
    // Points into the job itself, so it is followed only after wanted has been found true.
    std::thread* thread = nullptr;
};

BackgroundJob::BackgroundJob(QObject* context, std::function<void()> work, Done done)
    : delivery_(std::make_shared<Delivery>())
{
    delivery_->done = std::move(done);
    delivery_->thread = &thread_;
    thread_ = std::thread([delivery = delivery_, context, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            context,
            [delivery, failure] {
                if (!delivery->wanted) return;
                delivery->wanted = false;
                // Joined before done runs, because done may destroy the job, whose destructor then
                // finds nothing to join.
                if (delivery->thread->joinable()) delivery->thread->join();
                delivery->done(failure);
            },
            Qt::QueuedConnection);
    });
}

BackgroundJob::~BackgroundJob()
{
    delivery_->wanted = false;
    if (thread_.joinable()) thread_.join();
}
