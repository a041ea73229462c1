#pragma once
// The desktop's mail client through xdg-email: started from an argument list
// (no shell, so no name in it is ever interpreted), not waited for. Its end
// with a non-zero status (no mail client configured, a file it cannot read)
// is a failure, told later; a mail client that stays open is not.

#include <QObject>

#include "platform/MailClient.h"

class XdgEmailClient final : public MailClient {
public:
    XdgEmailClient() = default;
    // Helpers still running are left to run: closing the program never closes a message being written.
    ~XdgEmailClient() override = default;
    XdgEmailClient(const XdgEmailClient&) = delete;
    XdgEmailClient& operator=(const XdgEmailClient&) = delete;

    // No xdg-email on PATH, or a desktop that names no program for mailto links (then xdg-email could
    // only hand the message to a web browser, without its attachment). A desktop that does not answer
    // the question is no proof of a missing program: the message is tried.
    std::string whyUnavailable() const override;
    bool compose(const std::string& subject, const std::string& body, const std::string& attachment,
                 LaterFailure laterFailure) override;

private:
    QObject running_;
};
