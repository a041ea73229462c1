// The live window releases everything it built, whether it was destroyed in
// monitoring or its construction failed, and leaves no thread running.

#include <gtest/gtest.h>

#include "SessionWindowFixture.h"
#include "platform/Exception.h"
#include "support/ScriptedNotifier.h"
#include "support/ThreadCount.h"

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
