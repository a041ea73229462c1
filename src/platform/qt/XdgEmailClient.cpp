/*
 * Tells whether the desktop can open a mail message, and starts the helper that does it. compose
 * returns once xdg-email has been spawned; a HelperWatch then learns of its end through the event
 * loop, collects its status and reports a failure through laterFailure. The watches are children
 * of running_, so they go with the client while the helpers run on.
 */
#include "platform/qt/XdgEmailClient.h"

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <vector>

#include "platform/Translator.h"

extern char** environ;

namespace {

// Watches one running helper through a descriptor that becomes readable when it ends. Deleting the watch
// lets the helper run on, unwatched: it is never ended from here.
class HelperWatch final : public QObject {
public:
    HelperWatch(pid_t pid, int descriptor, MailClient::LaterFailure laterFailure, QObject* owner)
        : QObject(owner), pid_(pid), descriptor_(descriptor), notifier_(descriptor, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this, laterFailure] {
            // The descriptor stays readable after the process has ended, so the signal would
            // repeat until the deferred deletion.
            notifier_.setEnabled(false);
            int status = 0;
            // The process has already ended, so waitpid does not block; it also clears the zombie.
            // An end by a signal counts as failed, like a non-zero status.
            const bool failed = ::waitpid(pid_, &status, 0) == pid_ && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            deleteLater();
            if (failed && laterFailure) laterFailure();
        });
    }
    ~HelperWatch() override { ::close(descriptor_); }

private:
    pid_t pid_;
    int descriptor_;
    QSocketNotifier notifier_;
};

}  // namespace

std::string XdgEmailClient::whyUnavailable() const
{
    if (QStandardPaths::findExecutable("xdg-email").isEmpty())
        return translated("no se encontró el programa xdg-email (paquete xdg-utils).");
    QProcess query;
    query.start("xdg-mime", {"query", "default", "x-scheme-handler/mailto"});
    constexpr int kAnswerMs = 5000;
    if (!query.waitForFinished(kAnswerMs) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    if (query.readAllStandardOutput().trimmed().isEmpty())
        return translated("no hay ningún programa de correo elegido para los enlaces mailto.");
    return {};
}

bool XdgEmailClient::compose(const std::string& subject, const std::string& body, const std::string& attachment,
                             LaterFailure laterFailure)
{
    std::vector<std::string> arguments{"xdg-email", "--utf8", "--subject", subject,
                                       "--body",    body,     "--attach",  attachment};
    std::vector<char*> argv;
    // argv points into the strings of arguments, so that vector must stay unchanged until the
    // spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // The spawn call finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Without a descriptor to watch it by, the helper still runs; only a later failure would go untold.
    if (const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); descriptor >= 0)
        new HelperWatch(pid, descriptor, std::move(laterFailure), &running_);
    return true;
}
