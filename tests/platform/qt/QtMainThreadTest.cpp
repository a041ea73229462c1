/*
 * Checks that a callable handed over by a worker thread runs on the main thread, whose event loop
 * is turning meanwhile.
 */
#include "platform/qt/QtMainThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {

TEST(QtMainThreadTest, AWorkersCallRunsInTheEventLoopOfTheMainThread)
{
    QtMainThread mainThread;
    std::thread::id ranOn;
    std::atomic<bool> workerDone = false;
    std::thread worker([&] {
        mainThread.invokeAndWait([&] { ranOn = std::this_thread::get_id(); });
        workerDone = true;
        // Queued, so the main thread's loop handles the quit after the worker's call has returned.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); },
                                  Qt::QueuedConnection);
    });
    // Ends a stuck loop with 1, which fails the check on the next line.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    worker.join();
    EXPECT_TRUE(workerDone);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
