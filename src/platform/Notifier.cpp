/*
 * Answers message boxes when no user is there, and holds the process's current notifier.
 * showMessage logs the text, then takes the next scripted answer if the box offers it, and
 * otherwise falls back on safeAnswer. The two switches must agree: whatever safeAnswer gives for a
 * set of buttons, offers must accept.
 */
#include "platform/Notifier.h"

namespace {

MessageAnswer safeAnswer(MessageButtons buttons)
{
    switch (buttons) {
        case MessageButtons::Ok:
            return MessageAnswer::Ok;
        case MessageButtons::OkCancel:
            return MessageAnswer::Cancel;
        case MessageButtons::YesNo:
            return MessageAnswer::No;
        case MessageButtons::YesNoCancel:
            return MessageAnswer::Cancel;
    }
    return MessageAnswer::Cancel;
}

bool offers(MessageButtons buttons, MessageAnswer answer)
{
    switch (buttons) {
        case MessageButtons::Ok:
            return answer == MessageAnswer::Ok;
        case MessageButtons::OkCancel:
            return answer == MessageAnswer::Ok || answer == MessageAnswer::Cancel;
        case MessageButtons::YesNo:
            return answer == MessageAnswer::Yes || answer == MessageAnswer::No;
        case MessageButtons::YesNoCancel:
            // Ok is the one answer this box lacks; a new MessageAnswer value would count as
            // offered here.
            return answer != MessageAnswer::Ok;
    }
    return false;
}

}  // namespace

MessageAnswer HeadlessNotifier::showMessage(const std::string& text, MessageType, MessageButtons buttons,
                                            const std::string&)
{
    if (log_) log_("Mensaje: " + text);
    // Guards the scripted answers only; the log function has already run, outside the lock.
    std::lock_guard lock(mutex_);
    if (scriptedAnswers_.empty()) return safeAnswer(buttons);
    const MessageAnswer scripted = scriptedAnswers_.front();
    // Used up even when the box does not offer it: a scripted Yes meeting an OkCancel box gives
    // Cancel, and the next box takes the answer after it.
    scriptedAnswers_.pop_front();
    return offers(buttons, scripted) ? scripted : safeAnswer(buttons);
}

namespace {
Notifier* currentNotifier = nullptr;
}

Notifier& notifier()
{
    static HeadlessNotifier headless;
    return currentNotifier ? *currentNotifier : headless;
}

void setNotifier(Notifier* notifier) { currentNotifier = notifier; }
