#pragma once
// Message boxes of the windowed program. A call from a worker thread is run on
// the main thread, as a window may only be shown there.

#include "platform/Notifier.h"

class QtNotifier : public Notifier {
public:
    MessageAnswer showMessage(const std::string& text, MessageType type, MessageButtons buttons,
                              const std::string& caption = {}) override;
};
