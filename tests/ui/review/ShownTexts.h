#pragma once
// A notifier that answers every box with Ok and keeps "<caption>: <text>" of
// each, for boxes whose text ends in a reason the system gives (a file
// error), which a test checks by its start.

#include <string>
#include <vector>

#include "platform/Notifier.h"

struct ShownTexts : Notifier {
    ShownTexts() { setNotifier(this); }
    ~ShownTexts() override { setNotifier(nullptr); }
    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons, const std::string& caption) override
    {
        texts.push_back(caption + ": " + text);
        return MessageAnswer::Ok;
    }
    std::vector<std::string> texts;
};
