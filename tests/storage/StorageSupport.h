#pragma once
// What the database's tests share: a notifier that records the messages the
// user would see, and files written byte for byte.

#include <fstream>
#include <string>
#include <vector>

#include "platform/Notifier.h"

// Installed for its lifetime; answers every box with its safe button.
class RecordingNotifier : public Notifier {
public:
    RecordingNotifier() { setNotifier(this); }
    ~RecordingNotifier() override { setNotifier(nullptr); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;

    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons buttons) override
    {
        messages.push_back(text);
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }

    std::vector<std::string> messages;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
