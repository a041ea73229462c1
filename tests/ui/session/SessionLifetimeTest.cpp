// The live window releases everything it built, whether it was destroyed in
// monitoring or its construction failed, and leaves no thread running.

#include <gtest/gtest.h>

#include "SessionWindowFixture.h"
#include "platform/Exception.h"
#include "support/ScriptedNotifier.h"
#include "support/ThreadCount.h"

#include <chrono>
#include <thread>

namespace session_lifetime_test {

using namespace live;

namespace {

using SessionLifetimeTest = SessionWindowFixture;

std::string errorOf(const std::function<void()>& act)
{
    try {
        act();
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST_F(SessionLifetimeTest, AWindowDestroyedInMonitoringLeavesNoThread)
{
    const int threads = threadCount();
    open();
    ASSERT_TRUE(source->runUntilWaiting());
    EXPECT_GT(threadCount(), threads);
    window = nullptr;
    EXPECT_TRUE(threadsBackTo(threads));
}

// Stopping the driver runs the calls it still has queued for the main thread: an error it met just before
// the window went arrives while the window is being destroyed, and must not open a box over a half-gone window.
TEST_F(SessionLifetimeTest, AnErrorStillQueuedWhenTheWindowGoesShowsNoBox)
{
    open();
    ASSERT_TRUE(source->runUntilWaiting());
    source->raiseErrorAt(source->position());
    // Nothing runs the main thread's queue meanwhile, so the driver's error report waits there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const ScriptedNotifier noBox;
    window = nullptr;
}

TEST_F(SessionLifetimeTest, ARefusedTestFailsWithTheManagersTextAndLeavesNoThread)
{
    struct Case {
        const char* what;
        std::function<TErgoStudy*()> study;
        TErgoProtocol protocol;
        const char* text;
    };
    const Case cases[] = {
        {"no stages", [this] { return newStudy(); }, TErgoProtocol(),
         "TErgoManager::TErgoManager : el protocolo no tiene etapas"},
        {"a study of 12 leads", [this] { return newStudy(12, 12); }, protocolOf(TErgoProtocol::TREADMILL),
         "TErgoManager::TErgoManager : la señal del estudio no corresponde a la fuente"},
    };
    for (const Case& c : cases) {
        const int threads = threadCount();
        ScriptedNotifier none;
        EXPECT_EQ(errorOf([&] { open(c.study(), c.protocol); }), c.text) << c.what;
        EXPECT_EQ(window, nullptr);
        EXPECT_TRUE(threadsBackTo(threads)) << c.what;
    }
}

}  // namespace session_lifetime_test
