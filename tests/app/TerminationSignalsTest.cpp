// SIGTERM and SIGINT close the main window through a socket that the signal
// handler writes to: the handler must never block, whatever number of signals
// arrives before the event loop reads them, and the socket goes with the object.

#include "app/TerminationSignals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <memory>
#include <set>

#include "platform/qt/QtNotifier.h"
#include "support/EditableStudy.h"
#include "support/OpenDescriptors.h"
#include "support/WindowTestSettings.h"
#include "ui/main/FakeReviewWindow.h"
#include "ui/main/MainForm.h"

namespace {

std::set<int> openSockets()
{
    std::set<int> sockets;
    for (const int fd : openDescriptors()) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode)) sockets.insert(fd);
    }
    return sockets;
}

bool isNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

TEST(TerminationSignalsTest, AFloodOfSignalsNeverBlocksClosesTheWindowAndTheSocketGoesWithTheObject)
{
    const std::set<int> socketsBefore = openSockets();
    {
        TerminationSignals termination;
        std::set<int> pair;
        for (const int fd : openSockets())
            if (!socketsBefore.count(fd)) pair.insert(fd);
        ASSERT_EQ(pair.size(), 2u);
        for (const int fd : pair) {
            // A blocking end would hang the handler, and with it the program, once the socket is full.
            ASSERT_TRUE(isNonBlocking(fd)) << "descriptor " << fd;
            EXPECT_TRUE(closesOnExec(fd)) << "descriptor " << fd;
        }

        QWidget window;
        window.show();
        termination.setMainWindow(&window);
        // Far more signals than the socket holds, all before the event loop runs.
        for (int i = 0; i < 20000; ++i)
            std::raise(i % 2 ? SIGTERM : SIGINT);
        errno = 0;
        std::raise(SIGTERM);
        EXPECT_EQ(errno, 0) << "the handler's failed write on the full socket leaked into errno";

        QElapsedTimer waited;
        waited.start();
        while (window.isVisible() && waited.elapsed() < 10000)
            QApplication::processEvents();
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_EQ(openSockets(), socketsBefore) << "the socket pair outlived the object";
}

// A termination signal ends the run even when a review window cannot write
// its study: the window is told the run ends (it then traces the failure and
// closes), and the main window closes.
TEST(TerminationSignalsTest, ASignalClosesTheMainWindowForGoodWhateverAReviewWindowAnswers)
{
    writeWindowTestSettings();
    // Made after the main window (which names the beat types), gone after it.
    std::unique_ptr<EditableStudy> study;
    FakeReviewWindow* review = nullptr;
    MainFormServices services;
    services.screenSize = [] { return QSize(1280, 800); };
    services.makeReviewWindow = [&review](TErgoStudy* shown) { return review = new FakeReviewWindow(shown); };
    TMainForm mainForm(std::move(services));
    study = std::make_unique<EditableStudy>();
    mainForm.show();
    mainForm.openStudyWindow(&study->study);
    ASSERT_NE(review, nullptr);
    review->refuseClose = true;

    TerminationSignals termination;
    termination.setMainWindow(&mainForm);
    std::raise(SIGTERM);
    QElapsedTimer waited;
    waited.start();
    while (mainForm.isVisible() && waited.elapsed() < 10000)
        QApplication::processEvents();
    EXPECT_FALSE(mainForm.isVisible());
    EXPECT_TRUE(review->endsWithTheRun());
}

// The box that refuses a second copy is shown before the program's message
// loop runs; a signal ends it as it ends the main window.
TEST(TerminationSignalsTest, ASignalEndsAStartUpBoxShownBeforeTheMainWindow)
{
    TerminationSignals termination;
    QtNotifier notifier;
    bool timedOut = false;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // Only the failing case waits this long: the box is then ended by hand.
    QTimer::singleShot(10000, [&timedOut] {
        timedOut = true;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QDialog*>(window)) box->done(0);
    });
    notifier.showMessage("Ostreline Zozodazavu ya se está ejecutando en este equipo.", MessageType::Information,
                         MessageButtons::Ok);
    EXPECT_FALSE(timedOut) << "the box stayed up after the signal";
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
