// The mail client through xdg-email: every text reaches it as one argument,
// no recipient is given, and its failures are told once while a mail client
// that stays open is not one.

#include "platform/qt/XdgEmailClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>

#include "platform/ScopedEnvironment.h"
#include "support/XdgEmailStub.h"

namespace {

// Runs the event loop until done() or the deadline.
void runUntil(const std::function<bool()>& done, int deadlineMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < deadlineMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

TEST(XdgEmailClientTest, EveryTextIsOneArgumentAndNoRecipientIsGiven)
{
    int failures = 0;
    for (const std::string& attachment :
         {std::string("/tmp/mail/42 Pérez Ana.pdf"), std::string("/tmp/mail/-x $(rm -rf ~) \"q\" 'a' \\.pdf")}) {
        XdgEmailStub stub;
        XdgEmailClient client;
        ASSERT_TRUE(client.compose("Estudio Ostreline", "Ostreline", attachment, [&] { ++failures; }));
        runUntil([&] { return stub.called(); });
        runUntil([] { return false; }, 100);
        EXPECT_EQ(stub.arguments(), (std::vector<std::string>{"--utf8", "--subject", "Estudio Ostreline", "--body",
                                                              "Ostreline", "--attach", attachment}));
    }
    EXPECT_EQ(failures, 0);
}

TEST(XdgEmailClientTest, EachFailureStatusIsToldOnceAndAMissingProgramAtOnce)
{
    for (int status = 1; status <= 5; ++status) {
        XdgEmailStub stub(status);
        XdgEmailClient client;
        int failures = 0;
        ASSERT_TRUE(client.compose("s", "b", "/tmp/a.pdf", [&] { ++failures; })) << status;
        runUntil([&] { return failures > 0; });
        runUntil([] { return false; }, 50);
        EXPECT_EQ(failures, 1) << status;
    }

    TempFolder empty;
    ScopedEnvironment environment;
    environment.set("PATH", empty.path());
    XdgEmailClient client;
    int failures = 0;
    EXPECT_FALSE(client.compose("s", "b", "/tmp/a.pdf", [&] { ++failures; }));
    runUntil([] { return false; }, 50);
    EXPECT_EQ(failures, 0);
}

// The descriptors the process holds open.
int openDescriptors()
{
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST(XdgEmailClientTest, AMailClientThatStaysOpenIsNoFailureAndOutlivesTheProgramsClient)
{
    XdgEmailStub stub(XdgEmailStub::kStaysOpen);
    int failures = 0;
    const int descriptors = openDescriptors();
    {
        XdgEmailClient client;
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(client.compose("s", "b", "/tmp/a.pdf", [&] { ++failures; }));
        // A third of the minute the client stays open, which a compose that waited for it would take.
        EXPECT_LT(timer.elapsed(), 20000);
        runUntil([&] { return stub.running(); });
        ASSERT_TRUE(stub.running());
    }
    // The client gone (the program closing), the mail client still runs and no failure came; the program holds
    // nothing of it any more.
    const int pid = std::stoi(readFileBytes(stub.pidFile()));
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_EQ(openDescriptors(), descriptors);
    runUntil([] { return false; }, 50);
    EXPECT_EQ(failures, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
