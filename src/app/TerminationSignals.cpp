#include "app/TerminationSignals.h"

#include "app/EndOfRun.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};

// Never blocks: when the socket is full, bytes already wait to close the window and this one is
// dropped. The interrupted code may be about to read errno, so it is kept.
void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

void closeSignalPipe()
{
    for (int& end : signalPipe) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::closeMainWindow);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    // The notifier goes before the socket it watches.
    delete notifier_;
    closeSignalPipe();
}

void TerminationSignals::closeMainWindow()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
    if (mainWindow_) {
        closeMainWindowForGood(mainWindow_);
        return;
    }
    // Before the main window a start-up box may wait for its button in a
    // loop of its own, which quit does not end (the program's loop has not
    // started): the box is turned down, and start-up goes on to its end.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(window); box != nullptr && box->isVisible()) box->reject();
    QApplication::quit();
}
