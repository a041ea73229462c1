#pragma once
// The user's mail client, behind a seam: the program opens a new message with
// a file attached for the user to address and send; headless runs have no
// mail client. No recipient is ever filled in: a report must reach only whom
// the user chooses.

#include <functional>
#include <string>

class MailClient {
public:
    // Called on the caller's thread when the message, started, could not be composed after all.
    using LaterFailure = std::function<void()>;

    virtual ~MailClient() = default;
    // Why no message can be opened here, in words for the user ("" when one can be tried): asked before
    // composing, so a missing mail program is told at once rather than after the helper gives up.
    virtual std::string whyUnavailable() const = 0;
    // Opens the message without waiting for the user to finish it. False when it could not be started;
    // a failure known only later is told through laterFailure.
    virtual bool compose(const std::string& subject, const std::string& body, const std::string& attachment,
                         LaterFailure laterFailure) = 0;
};

// The process's mail client: none (every message fails) until one is set,
// which must outlive its users; nullptr sets none back.
MailClient& mailClient();
void setMailClient(MailClient* client);
