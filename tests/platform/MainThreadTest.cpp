#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exception.h"

namespace main_thread_test {

namespace {

// Counts the wake-ups a Qt main thread would get as posted events.
class CountingMainThread : public MainThread {
public:
    std::atomic<int> wakes = 0;
    std::atomic<bool> wokenFromMainThread = false;

protected:
    void wakeMainThread() override
    {
        if (isMainThread()) wokenFromMainThread = true;
        ++wakes;
    }
};

TEST(MainThreadTest, WorkerCallRunsOnTheMainThreadAndReturnsAfterIt)
{
    CountingMainThread main;
    const std::thread::id mainId = std::this_thread::get_id();
    EXPECT_TRUE(main.isMainThread());

    std::thread::id ranOn;
    bool ranBeforeReturn = false;
    bool workerSawItself = true;
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        workerSawItself = main.isMainThread();
        bool ran = false;
        main.invokeAndWait([&] {
            ranOn = std::this_thread::get_id();
            ran = true;
        });
        ranBeforeReturn = ran;
        finished = true;
    });
    main.runPendingUntil([&] { return finished.load(); });
    worker.join();

    EXPECT_FALSE(workerSawItself);
    EXPECT_EQ(ranOn, mainId);
    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_EQ(main.wakes, 1);
    EXPECT_FALSE(main.wokenFromMainThread);
}

TEST(MainThreadTest, CallFromTheMainThreadRunsAtOnce)
{
    CountingMainThread main;
    int calls = 0;
    main.invokeAndWait([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(main.runPending(), 0);
    EXPECT_EQ(main.wakes, 0);
    EXPECT_THROW(main.invokeAndWait([] { throw Exception("directo"); }), Exception);
}

// A posted call waits for the main thread's next drain, in order with the waited-for ones, and its poster does not
// wait for it: from a worker or from the main thread itself.
TEST(MainThreadTest, PostedCallsRunAtTheNextDrainWithoutTheirPosterWaiting)
{
    CountingMainThread main;
    std::vector<std::string> ran;  // touched on the main thread only
    main.post([&] { ran.push_back("main"); });
    EXPECT_TRUE(ran.empty());
    std::thread worker([&] {
        main.post([&] { ran.push_back("first"); });
        main.post([] { throw Exception("nadie lo espera"); });
        main.post([&] { ran.push_back("second"); });
    });
    worker.join();
    EXPECT_TRUE(ran.empty());
    // The first call found the queue empty and woke the main thread; the others queued behind it.
    EXPECT_EQ(main.wakes, 1);
    EXPECT_EQ(main.runPending(), 4);
    EXPECT_EQ(ran, (std::vector<std::string>{"main", "first", "second"}));
    EXPECT_EQ(main.wakes, 1);
}

// A worker that outpaces the main thread: a drain takes what waited when it began, in one wake-up, and asks for
// the next one for what came meanwhile, so the event loop gets its turn between the two.
TEST(MainThreadTest, ADrainRunsWhatWaitedWhenItBeganAndWakesAgainForTheRest)
{
    CountingMainThread main;
    std::vector<int> ran;
    for (int call = 0; call < 3; ++call)
        main.post([&ran, &main, call] {
            ran.push_back(call);
            if (call == 0) main.post([&ran] { ran.push_back(10); });
        });
    EXPECT_EQ(main.wakes, 1);
    EXPECT_EQ(main.runPending(), 3);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(main.wakes, 2);
    EXPECT_EQ(main.runPending(), 1);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 10}));
    EXPECT_EQ(main.wakes, 2);
}

// An owner that stops serving once a call has done what it waited for leaves the calls queued behind it for later:
// what they do must not happen before the owner has acted.
TEST(MainThreadTest, WaitingEndsAtTheCallThatMadeItDone)
{
    MainThread main;
    std::vector<int> ran;
    for (int call = 0; call < 4; ++call)
        main.post([&ran, call] { ran.push_back(call); });
    main.runPendingUntil([&] { return ran.size() >= 2; });
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
    EXPECT_EQ(main.runPending(), 2);
}

TEST(MainThreadTest, ExceptionOfTheCallReachesTheWorkerNotTheMainThread)
{
    MainThread main;
    std::string caught;
    bool caughtOther = false;
    std::atomic<bool> finished = false;
    std::thread worker([&] {
        try {
            main.invokeAndWait([] { throw Exception("No se pudo abrir el puerto"); });
        } catch (const Exception& e) {
            caught = e.message();
        }
        try {
            main.invokeAndWait([] { throw std::runtime_error("other"); });
        } catch (const std::runtime_error&) {
            caughtOther = true;
        }
        finished = true;
    });
    EXPECT_NO_THROW(main.runPendingUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(caught, "No se pudo abrir el puerto");
    EXPECT_TRUE(caughtOther);
}

// The owner stops a worker from the main thread while the worker is waiting
// for the main thread: joining at once would deadlock.
TEST(MainThreadTest, StoppingAWorkerThatWaitsForTheMainThreadDoesNotDeadlock)
{
    MainThread main;
    std::atomic<bool> stop = false;
    std::atomic<bool> finished = false;
    int callsRun = 0;  // touched on the main thread only
    std::thread worker([&] {
        while (!stop)
            main.invokeAndWait([&] { ++callsRun; });
        main.invokeAndWait([&] { ++callsRun; });  // one more after the stop, as a closing worker does
        finished = true;
    });
    main.runPendingUntil([&] { return callsRun >= 3; });
    stop = true;
    main.runPendingUntil([&] { return finished.load(); });
    worker.join();
    EXPECT_GE(callsRun, 4);
}

TEST(MainThreadTest, ManyWorkersEachGetEveryCallRun)
{
    constexpr int kWorkers = 4;
    constexpr int kCalls = 200;
    MainThread main;
    std::vector<int> perWorker(kWorkers, 0);  // written on the main thread only
    std::atomic<int> finished = 0;
    std::atomic<int> wrongThread = 0;
    const std::thread::id mainId = std::this_thread::get_id();
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kCalls; ++i) {
                main.invokeAndWait([&, w] {
                    if (std::this_thread::get_id() != mainId) ++wrongThread;
                    ++perWorker[w];
                });
            }
            ++finished;
        });
    }
    main.runPendingUntil([&] { return finished == kWorkers; });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(perWorker, std::vector<int>(kWorkers, kCalls));
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(main.runPending(), 0);
}

TEST(MainThreadTest, ProcessObjectCanBeReplacedAndPutBack)
{
    MainThread& headless = mainThread();
    EXPECT_EQ(&mainThread(), &headless);
    MainThread own;
    setMainThread(&own);
    EXPECT_EQ(&mainThread(), &own);
    setMainThread(nullptr);
    EXPECT_EQ(&mainThread(), &headless);

    // Another thread can be named the main one.
    std::thread other([&] { own.setMainThreadId(std::this_thread::get_id()); });
    other.join();
    EXPECT_FALSE(own.isMainThread());
    own.setMainThreadId(std::this_thread::get_id());
    EXPECT_TRUE(own.isMainThread());
}

}  // namespace

}  // namespace main_thread_test
