/*
 * Runs the updater against a small HTTP server on the loopback and looks at what it leaves behind:
 * messages shown, lines logged, addresses opened and registry values. The fixture gives each
 * updater callbacks that write into the fixture's vectors, and puts the server's address in the
 * registry, where the updater finds it. A test then starts a check and waits in an event loop,
 * which also drives the server, as both live in one thread. Results of a started check can be read
 * only after that wait.
 */
#include "platform/qt/QtUpdater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/RegistryFile.h"
#include "support/TempFolder.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

const std::string kKey = "SOFTWARE\\Ulvetta\\Ostreline Zozodazavu\\WinSparkle";

// Answers every request on the loopback with one fixed HTTP response.
class FeedServer {
public:
    FeedServer(int status, QByteArray body)
    {
        // No port is given, so the system picks a free one, which url() reads back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, status, body] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, status, body] {
                socket->readAll();
                socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/xml\r\n" +
                              "Content-Length: " + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                // Qt closes the connection only once the pending bytes are written, so the
                // response is not cut short.
                socket->disconnectFromHost();
            });
        });
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/appcast.xml"; }

private:
    QTcpServer server_;
};

class ScriptedNotifier : public Notifier {
public:
    // An offered update is declined unless the test sets another answer.
    MessageAnswer answer = MessageAnswer::No;
    std::vector<std::string> messages;
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string& = {}) override
    {
        messages.push_back(text);
        return answer;
    }
};

QByteArray appcast(const char* version)
{
    return QByteArray(R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
 <channel><title>Ostreline</title>
  <item><title>Version )") +
           version + R"(</title>
   <enclosure url="https://example.invalid/ostreline-)" + version +
           R"(.deb" sparkle:version=")" + version + R"(" length="1" type="application/octet-stream"/>
  </item>
 </channel>
</rss>)";
}

class QtUpdaterTest : public ::testing::Test {
protected:
    TempFolder temp;
    RegistryFile registry {temp.file("registry.ini")};
    ScriptedNotifier notifier;
    std::vector<std::string> log;
    std::vector<std::string> opened;

    std::unique_ptr<QtUpdater> makeUpdater(const std::string& feed)
    {
        auto updater = std::make_unique<QtUpdater>(
            registry, notifier, "1.0.0", [this](const std::string& line) { log.push_back(line); },
            [this](const std::string& url) { opened.push_back(url); });
        updater->setAppcastUrl("https://updates.ostreline.invalid/appcast.xml");
        updater->setRegistryPath(kKey);
        updater->setAutomaticCheckForUpdates(true);
        // The stored address takes the place of the one set above, which leads nowhere. No check
        // has been started yet, so a test can still change the registry before init().
        registry.writeString(kKey, "AppcastURL", feed);
        return updater;
    }

    static void waitForCheck(QtUpdater& updater)
    {
        // With no check running the callback would not come, and the loop would stand until the
        // timer.
        if (!updater.isChecking()) return;
        QEventLoop loop;
        updater.setCheckFinishedCallback([&] { loop.quit(); });
        // Gives up after 20 seconds, so a check that does not end cannot hang the test here.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

TEST_F(QtUpdaterTest, ANewerVersionIsOfferedAndOpenedWhenAccepted)
{
    FeedServer server(200, appcast("1.2.0"));
    auto updater = makeUpdater(server.url());
    notifier.answer = MessageAnswer::Yes;
    updater->init();
    waitForCheck(*updater);

    ASSERT_EQ(notifier.messages.size(), 1u);
    EXPECT_THAT(notifier.messages[0], HasSubstr("1.2.0"));
    EXPECT_THAT(opened, ElementsAre("https://example.invalid/ostreline-1.2.0.deb"));
    EXPECT_TRUE(registry.readValue(kKey, "LastCheckTime"));
}

TEST_F(QtUpdaterTest, AFailedAutomaticCheckIsTracedAndNeverShown)
{
    FeedServer server(404, "no");
    auto updater = makeUpdater(server.url());
    updater->init();
    waitForCheck(*updater);

    EXPECT_THAT(notifier.messages, IsEmpty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("Fallo al verificar actualizaciones"));
    // A failed check leaves no time behind, so it does not use up the day's automatic check.
    EXPECT_FALSE(registry.readValue(kKey, "LastCheckTime"));
}

TEST_F(QtUpdaterTest, TheUsersOwnCheckShowsEveryOutcome)
{
    // The same version as the running 1.0.0, so there is nothing newer to offer.
    FeedServer current(200, appcast("1.0.0"));
    auto updater = makeUpdater(current.url());
    updater->checkUpdateWithUi();
    waitForCheck(*updater);
    EXPECT_THAT(notifier.messages, ElementsAre("Ostreline Zozodazavu está actualizado."));

    // Status 200 with a body that is no feed: the failure comes from reading it, not from HTTP.
    // The same updater picks up the new address, as the registry is read again for the second
    // check.
    FeedServer broken(200, "<html>not a feed</html>");
    registry.writeString(kKey, "AppcastURL", broken.url());
    updater->checkUpdateWithUi();
    waitForCheck(*updater);
    EXPECT_THAT(notifier.messages.back(), "No se pudo verificar si hay actualizaciones.");
    EXPECT_THAT(log.back(), HasSubstr("Fuente de actualizaciones inválida"));
}

TEST_F(QtUpdaterTest, TheAutomaticCheckRunsAtMostOnceADayAndCanBeTurnedOff)
{
    FeedServer server(200, appcast("2.0.0"));
    auto updater = makeUpdater(server.url());
    // An hour ago, well within the day, so init() must not start a check.
    registry.writeString(kKey, "LastCheckTime", std::to_string(std::time(nullptr) - 3600));
    updater->init();
    EXPECT_FALSE(updater->isChecking());

    // With the time gone, only the switch written next can hold the check back.
    registry.deleteValue(kKey, "LastCheckTime");
    registry.writeDword(kKey, "CheckForUpdates", 0);
    updater->init();
    EXPECT_FALSE(updater->isChecking());
}

TEST_F(QtUpdaterTest, ALastCheckTimeInTheFutureOrOutOfRangeDoesNotStopTheDailyCheck)
{
    // A clock that was once set years ahead must not silence the check until that day comes.
    FeedServer server(200, appcast("1.0.0"));
    // The last two are the ends of the signed 64-bit range; subtracting the lowest from the
    // present time in that type would overflow.
    for (const std::string& last : {std::to_string(std::time(nullptr) + 10LL * 365 * 86400),
                                    std::string("-9223372036854775808"), std::string("9223372036854775807")}) {
        SCOPED_TRACE(last);
        auto updater = makeUpdater(server.url());
        registry.writeString(kKey, "LastCheckTime", last);
        updater->init();
        EXPECT_TRUE(updater->isChecking());
        waitForCheck(*updater);
    }
}

TEST_F(QtUpdaterTest, AFeedAddressThatIsNoWebAddressStopsTheStart)
{
    // One address with a scheme that is not the web's, one with no scheme, and one with no host.
    for (const std::string bad : {"file:///etc/passwd", "not an address", "http://"}) {
        auto updater = makeUpdater(bad);
        EXPECT_THROW(updater->init(), Exception) << bad;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
