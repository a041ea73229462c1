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

    bool compose(const std::string& subject, const std::string& body, const std::string& attachment,
                 LaterFailure laterFailure) override;

private:
    QObject running_;
};
