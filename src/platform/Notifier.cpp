#include "platform/Notifier.h"

MessageAnswer HeadlessNotifier::showMessage(const std::string& text, MessageType, MessageButtons buttons)
{
    if (log_) log_("Mensaje: " + text);
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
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
