#pragma once
// One piece of long work on a thread of its own, so the GUI thread keeps
// painting and answering while it runs. Its end reaches the GUI thread as a
// queued call with what the work threw (none when it returned); nothing
// thrown leaves the thread. The work must not touch widgets.

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

class BackgroundJob {
public:
    using Done = std::function<void(std::exception_ptr failure)>;

    // done runs in context's thread once the thread has ended, never after this job is gone; context outlives
    // the job.
    BackgroundJob(QObject* context, std::function<void()> work, Done done);
    // Waits for work still running; its end is then not delivered.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

private:
    struct Delivery;
    std::shared_ptr<Delivery> delivery_;
    std::thread thread_;
};
