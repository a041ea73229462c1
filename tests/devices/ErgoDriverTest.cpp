#include "devices/ErgoDriver.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "devices/Eventually.h"
#include "platform/Exception.h"
#include "signal/core/BufferedSignal.h"
#include "support/TraceLines.h"

namespace ergo_driver_test {

namespace {

using namespace std::chrono_literals;

constexpr int kLeads = 13;
constexpr ErgoDriverTiming kShortPoll{2ms};

// What the observer records of blocks 1 to last of a replay read in blocks of 100 frames.
std::vector<std::string> dataBlocks(int last)
{
    std::vector<std::string> events;
    for (int block = 1; block <= last; ++block)
        events.push_back("data " + std::to_string(block * 100));
    return events;
}

// A replay read in blocks of 100 frames that waits long for its frames and reads 300 ahead once asked to stop.
ErgoDriverTiming stoppingReplayTiming()
{
    ErgoDriverTiming timing{5s};
    timing.fixedBlock = 100;
    timing.stopReadAhead = 300;
    return timing;
}

// A source whose samples, pulses and outcomes the test sets. Sample s holds
// the value s * 16 + lead in every lead.
class HandFedSource final : public Source {
public:
    void addSamples(int count)
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < count; ++i, ++next_) {
            for (int lead = 0; lead < kLeads; ++lead) {
                const auto value = static_cast<std::uint16_t>(next_ * 16 + lead);
                bytes_.push_back(static_cast<char>(value & 0xFF));
                bytes_.push_back(static_cast<char>(value >> 8));
            }
        }
    }
    void addPulse(int frame)
    {
        std::lock_guard lock(mutex_);
        pulses_.push_back(frame);
    }

    int start() override
    {
        ++starts;
        return startResult;
    }
    int stop() override
    {
        availableAtStop = available();
        ++stops;
        return stopResult;
    }
    int available() override
    {
        if (reads == slowAfterReads && !slowedDown.exchange(true)) std::this_thread::sleep_for(200ms);
        std::lock_guard lock(mutex_);
        return static_cast<int>(bytes_.size());
    }
    int read(char* dst, int n) override
    {
        std::lock_guard lock(mutex_);
        const int count = std::min(n, static_cast<int>(bytes_.size()));
        std::copy_n(bytes_.begin(), count, dst);
        bytes_.erase(bytes_.begin(), bytes_.begin() + count);
        ++reads;
        return count;
    }
    int nextPacemakerPulse() override
    {
        std::lock_guard lock(mutex_);
        if (pulses_.empty()) return -1;
        const int frame = pulses_.front();
        pulses_.pop_front();
        return frame;
    }
    void requestBaselineRestore() override { ++baselineRequests; }
    bool isElectrodeOff(int lead) override { return lead == 4; }
    int identify() override { return 0; }
    int getChannelCount() override { return kLeads; }
    int getSampleRate() override { return 1000; }
    int getSampleSize() override { return 2; }
    int getResolution() override { return 12; }
    double getMinValue() override { return -5.34; }
    double getMaxValue() override { return 5.34; }
    bool hasError() override { return error; }

    std::atomic<int> startResult{0};
    std::atomic<int> stopResult{0};
    std::atomic<bool> error{false};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> reads{0};
    std::atomic<int> baselineRequests{0};
    std::atomic<int> availableAtStop{-1};
    // Once that many reads were made, the next look at what is available takes a while (once): the driver's thread
    // held up there, as on a loaded processor.
    std::atomic<int> slowAfterReads{-1};
    std::atomic<bool> slowedDown{false};

private:
    std::mutex mutex_;
    std::deque<char> bytes_;
    std::deque<int> pulses_;
    int next_ = 0;
};

// Records what it is told, with the signal's sample count at that moment.
class RecordingObserver final : public ErgoDriverObserver {
public:
    explicit RecordingObserver(TSignal& signal) : signal_(signal) {}

    void newData(ErgoDriver*) override
    {
        record("data " + std::to_string(signal_.getSampleCount()));
        if (throwOnData) throw Exception("observer failed");
    }
    void pacemakerPulse(ErgoDriver*, int sample) override
    {
        record("pulse " + std::to_string(sample) + " at " + std::to_string(signal_.getSampleCount()));
    }
    void communicationError(ErgoDriver*) override { record("error"); }
    void errorMessage(ErgoDriver*, const std::string& text) override { record(text); }

    std::vector<std::string> events;
    bool offMainThread = false;
    bool throwOnData = false;

private:
    void record(const std::string& event)
    {
        offMainThread = offMainThread || !mainThread().isMainThread();
        events.push_back(event);
    }

    TSignal& signal_;
};

class ErgoDriverTest : public ::testing::Test {
protected:
    // Runs the driver's main-thread calls until done() (at most a few seconds).
    template <class Done>
    bool serveUntil(Done done)
    {
        const auto limit = std::chrono::steady_clock::now() + 20s;
        mainThread().runPendingUntil([&] { return done() || std::chrono::steady_clock::now() > limit; }, 1ms);
        return done();
    }
    void serveFor(std::chrono::milliseconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        mainThread().runPendingUntil([&] { return std::chrono::steady_clock::now() > until; }, 1ms);
    }

    HandFedSource source_;
    TBufferedSignal<short> signal_{1000, 10000, kLeads, 1000};
    ErgoDriver driver_{&source_, &signal_, kShortPoll};
    RecordingObserver observer_{signal_};

    void SetUp() override { driver_.addObserver(&observer_); }
};

TEST_F(ErgoDriverTest, TakesMoreThanAFifteenthOfASecondAndAtMostOneSecondAtATime)
{
    source_.addSamples(66);
    ASSERT_EQ(driver_.start(), 0);
    serveFor(40ms);
    EXPECT_TRUE(observer_.events.empty());
    source_.addSamples(1);
    ASSERT_TRUE(serveUntil([&] { return !observer_.events.empty(); }));
    EXPECT_EQ(observer_.events, std::vector<std::string>{"data 67"});

    // Held back meanwhile, 2500 samples come out as 1000, 1000 and 500.
    source_.addSamples(2500);
    ASSERT_TRUE(serveUntil([&] { return observer_.events.size() == 4; }));
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"data 67", "data 1067", "data 2067", "data 2567"}));
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_FALSE(observer_.offMainThread);
    for (int s : {0, 66, 1066, 2566}) {
        for (int lead : {0, 12})
            EXPECT_EQ(signal_.getSample(lead, s), static_cast<std::int16_t>(s * 16 + lead)) << s;
    }
}

// An unpaced replay's blocks: always the same size, whatever was waiting when the driver looked.
TEST_F(ErgoDriverTest, AFixedBlockIsWaitedForAndNeverExceeded)
{
    ErgoDriverTiming fixed = kShortPoll;
    fixed.fixedBlock = 100;
    ErgoDriver driver(&source_, &signal_, fixed);
    driver.addObserver(&observer_);
    source_.addSamples(99);
    ASSERT_EQ(driver.start(), 0);
    serveFor(40ms);
    EXPECT_TRUE(observer_.events.empty());
    source_.addSamples(251);
    ASSERT_TRUE(serveUntil([&] { return observer_.events.size() == 3; }));
    serveFor(40ms);
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"data 100", "data 200", "data 300"}));
    EXPECT_EQ(driver.stop(), 0);
}

// A main thread that fell behind takes every block waiting in one wake-up, each with its pulses and notice in one
// call; meanwhile an unpaced replay's thread has read a second ahead of it and no further.
TEST_F(ErgoDriverTest, AMainThreadThatFellBehindTakesEveryWaitingBlockInOneWakeUp)
{
    ErgoDriverTiming fixed = kShortPoll;
    fixed.fixedBlock = 100;
    ErgoDriver driver(&source_, &signal_, fixed);
    driver.addObserver(&observer_);
    source_.addPulse(150);
    source_.addSamples(2500);
    ASSERT_EQ(driver.start(), 0);
    ASSERT_TRUE(eventually([&] { return source_.reads == 10; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(source_.reads, 10) << "the hand-off holds a second";
    EXPECT_EQ(mainThread().runPending(), 10);
    std::vector<std::string> expected = dataBlocks(10);
    expected.insert(expected.begin() + 1, "pulse 150 at 100");
    EXPECT_EQ(observer_.events, expected);
    ASSERT_TRUE(serveUntil([&] { return observer_.events.size() == 26; }));
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(observer_.events.back(), "data 2500");
    for (int s : {0, 999, 1000, 2499})
        EXPECT_EQ(signal_.getSample(5, s), static_cast<std::int16_t>(s * 16 + 5)) << s;
}

// An unpaced replay stops on the same frame however far its threads had got: asked to stop, the thread still fills
// its hand-off, and the source is stopped once its queue is full.
TEST_F(ErgoDriverTest, AnUnpacedReplayStopsWithItsHandOffAndQueueFull)
{
    ErgoDriver driver(&source_, &signal_, stoppingReplayTiming());
    driver.addObserver(&observer_);
    source_.addSamples(100);
    ASSERT_EQ(driver.start(), 0);
    ASSERT_TRUE(serveUntil([&] { return observer_.events.size() == 1; }));
    // The replay's next frames come only after the stop was asked for.
    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        source_.addSamples(1500);
    });
    EXPECT_EQ(driver.stop(), 0);
    late.join();
    // A second of blocks beyond the one taken, then the source's full queue.
    EXPECT_EQ(observer_.events, dataBlocks(11));
    EXPECT_EQ(source_.availableAtStop, 500 * 2 * kLeads);
}

// A replay stopped before its source gave a frame (a unit takes a fifth of a second to start) is stopped where it
// stands, without a wait: a test that follows no monitoring starts on the replay's first frame.
TEST_F(ErgoDriverTest, AnUnpacedReplayStoppedBeforeItsFirstFrameIsStoppedAtOnce)
{
    ErgoDriver driver(&source_, &signal_, stoppingReplayTiming());
    driver.addObserver(&observer_);
    ASSERT_EQ(driver.start(), 0);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
    EXPECT_EQ(source_.stops, 1);
    EXPECT_EQ(source_.reads, 0);
    EXPECT_TRUE(observer_.events.empty());
}

// The blocks the main thread takes once the stop was asked for free room for the stop's own read-ahead only: a thread
// held up on its way to the next block reads it no more, so the replay stops a second beyond what had been taken.
TEST_F(ErgoDriverTest, AThreadHeldUpWhenTheStopCameReadsNoBlockBeyondTheStopsReadAhead)
{
    ErgoDriver driver(&source_, &signal_, stoppingReplayTiming());
    driver.addObserver(&observer_);
    source_.addSamples(3000);
    source_.slowAfterReads = 10;
    ASSERT_EQ(driver.start(), 0);
    ASSERT_TRUE(eventually([&] { return source_.slowedDown.load(); }));
    EXPECT_EQ(driver.stop(), 0);
    EXPECT_EQ(observer_.events, dataBlocks(10));
    EXPECT_EQ(source_.availableAtStop, 2000 * 2 * kLeads);
}

// One that keeps up takes each block, pulses and notice together, in the wake-up its reading brought: the live
// window's delay does not grow.
TEST_F(ErgoDriverTest, AMainThreadThatKeepsUpTakesEachBlockAsItIsRead)
{
    ErgoDriverTiming fixed = kShortPoll;
    fixed.fixedBlock = 100;
    ErgoDriver driver(&source_, &signal_, fixed);
    driver.addObserver(&observer_);
    ASSERT_EQ(driver.start(), 0);
    for (int block = 1; block <= 3; ++block) {
        source_.addPulse(block * 100 - 50);
        source_.addSamples(100);
        ASSERT_TRUE(eventually([&] { return source_.reads == block && source_.available() == 0; }));
        ASSERT_TRUE(eventually([&] { return mainThread().runPending() == 1; })) << block;
        ASSERT_EQ(observer_.events.size(), static_cast<std::size_t>(2 * block)) << block;
        EXPECT_EQ(observer_.events.back(), "data " + std::to_string(block * 100));
    }
    EXPECT_EQ(driver.stop(), 0);
}

TEST_F(ErgoDriverTest, HandsOverThePulsesInOrderBeforeTheBlock)
{
    source_.addPulse(30);
    source_.addPulse(10);
    source_.addPulse(80);
    source_.addSamples(100);
    ASSERT_EQ(driver_.start(), 0);
    ASSERT_TRUE(serveUntil([&] { return observer_.events.size() == 4; }));
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(observer_.events,
              (std::vector<std::string>{"pulse 30 at 0", "pulse 10 at 0", "pulse 80 at 0", "data 100"}));
}

TEST_F(ErgoDriverTest, APulseOfAFrameBeyondTheBlockWaitsForItsBlock)
{
    // The source has read ahead: the second pulse belongs to a frame of the next block.
    source_.addPulse(30);
    source_.addPulse(150);
    source_.addSamples(100);
    ASSERT_EQ(driver_.start(), 0);
    ASSERT_TRUE(serveUntil([&] { return observer_.events.size() >= 2; }));
    source_.addSamples(100);
    ASSERT_TRUE(serveUntil([&] { return observer_.events.size() == 4; }));
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(observer_.events,
              (std::vector<std::string>{"pulse 30 at 0", "data 100", "pulse 150 at 100", "data 200"}));
}

TEST_F(ErgoDriverTest, ZeroesTheClearedLeadsOnly)
{
    driver_.setClearLead(3, true);
    driver_.setClearLead(12, true);
    driver_.setClearLead(12, false);
    // A lead outside the signal changes nothing, in a release build too.
    driver_.setClearLead(-1, true);
    driver_.setClearLead(kLeads, true);
    std::vector<bool> expected(kLeads, false);
    expected[3] = true;
    EXPECT_EQ(driver_.getClearLeads(), expected);
    source_.addSamples(200);
    ASSERT_EQ(driver_.start(), 0);
    ASSERT_TRUE(serveUntil([&] { return signal_.getSampleCount() == 200; }));
    EXPECT_EQ(driver_.stop(), 0);
    for (int s = 0; s < 200; ++s) {
        for (int lead = 0; lead < kLeads; ++lead)
            ASSERT_EQ(signal_.getSample(lead, s), lead == 3 ? 0 : s * 16 + lead) << s << " " << lead;
    }
}

TEST_F(ErgoDriverTest, PassesBaselineRestoresAndElectrodeStateToTheSource)
{
    driver_.restoreBaseline();
    EXPECT_EQ(source_.baselineRequests, 1);
    EXPECT_TRUE(driver_.isElectrodeOff(4));
    EXPECT_FALSE(driver_.isElectrodeOff(5));
    EXPECT_EQ(driver_.getSignal(), &signal_);
}

// Each way the run can fail gives exactly one communication-error notice, and
// the thread ends.
TEST_F(ErgoDriverTest, ReportsAFailingSourceOnce)
{
    struct Case {
        const char* what;
        int startResult;
        bool errorWhileRunning;
        int stopResult;
        bool observerThrows;
        int blocks;
        int sourceStops;
        std::string line;
    };
    const Case cases[] = {
        {"does not start", -30102, false, 0, false, 0, 0, "Error al iniciar ergosource"},
        {"fails while running", 0, true, 0, false, 1, 1, "Deteniendo el Source OK"},
        {"does not stop", 0, false, -30103, false, 1, 1, "Error al terminar ergosource"},
        {"a main-thread call throws", 0, false, 0, true, 1, 1, "Deteniendo el Source OK"},
    };
    for (const Case& c : cases) {
        HandFedSource source;
        TBufferedSignal<short> signal(1000, 10000, kLeads, 1000);
        RecordingObserver observer(signal);
        observer.throwOnData = c.observerThrows;
        source.startResult = c.startResult;
        source.stopResult = c.stopResult;
        source.addSamples(100);
        const TraceLines trace;
        {
            ErgoDriver driver(&source, &signal, kShortPoll);
            driver.addObserver(&observer);
            ASSERT_EQ(driver.start(), 0);
            ASSERT_TRUE(serveUntil([&] { return source.reads > 0 || trace.has("Error al iniciar ergosource"); }));
            serveUntil([&] { return !observer.events.empty(); });
            if (c.errorWhileRunning) source.error = true;
            if (c.errorWhileRunning || c.observerThrows) {
                // The loop has ended: what comes now is never taken.
                ASSERT_TRUE(serveUntil([&] { return source.stops == 1; })) << c.what;
                source.addSamples(100);
                serveFor(20ms);
            }
            EXPECT_EQ(driver.stop(), 0) << c.what;
        }
        int errors = 0;
        int blocks = 0;
        for (const std::string& event : observer.events) {
            errors += event == "error";
            blocks += event.starts_with("data");
        }
        EXPECT_EQ(errors, 1) << c.what;
        EXPECT_EQ(blocks, c.blocks) << c.what;
        EXPECT_EQ(source.stops, c.sourceStops) << c.what;
        EXPECT_TRUE(trace.has(c.line)) << c.what;
        EXPECT_TRUE(trace.has("Thread de procesamiento Finalizada")) << c.what;
        EXPECT_FALSE(observer.offMainThread) << c.what;
    }
}

// An unpaced source can hold seconds of signal when it fails: all of it is
// signal the study keeps, so it comes out before the error, even the last
// samples too few for a block of their own.
TEST_F(ErgoDriverTest, AFailedSourceHandsOverEverythingItQueuedBeforeTheError)
{
    source_.addSamples(2530);
    source_.error = true;
    ASSERT_EQ(driver_.start(), 0);
    ASSERT_TRUE(serveUntil([&] { return source_.stops == 1; }));
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(observer_.events, (std::vector<std::string>{"data 1000", "data 2000", "data 2530", "error"}));
    for (int s : {0, 999, 2000, 2529}) {
        for (int lead : {0, 12})
            EXPECT_EQ(signal_.getSample(lead, s), static_cast<std::int16_t>(s * 16 + lead)) << s;
    }
}

TEST_F(ErgoDriverTest, StopsWhileTheThreadWaitsForTheMainThread)
{
    source_.addSamples(100);
    const TraceLines trace;
    ASSERT_EQ(driver_.start(), 0);
    ASSERT_TRUE(eventually([&] { return source_.reads > 0; }));
    // The block's append is waiting for this thread, which serves it only from inside stop.
    EXPECT_EQ(driver_.stop(), 0);
    EXPECT_EQ(signal_.getSampleCount(), 100);
    EXPECT_EQ(source_.stops, 1);
    EXPECT_TRUE(trace.has("Saliendo de Thread Execute ()"));
}

TEST_F(ErgoDriverTest, DestroyingARunningDriverStopsItAndItsSource)
{
    HandFedSource source;
    source.addSamples(500);
    const TraceLines trace;
    {
        ErgoDriver driver(&source, &signal_, kShortPoll);
        ASSERT_EQ(driver.start(), 0);
        ASSERT_TRUE(eventually([&] { return source.reads > 0; }));
    }
    EXPECT_EQ(source.stops, 1);
    EXPECT_EQ(signal_.getSampleCount(), 500);
    const std::vector<std::string> lines = trace.texts();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Destruyendo ErgoDriver");
    EXPECT_TRUE(trace.has("Thread de procesamiento Finalizada"));
}

}  // namespace

}  // namespace ergo_driver_test
