#pragma once
// A notifier for window tests: it expects the given boxes in order, checks
// each one's text, caption and buttons, and gives the scripted answer. A box
// it does not expect fails the test (and gets the safe answer), as does an
// expected box that never came.

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/Notifier.h"

struct ExpectedBox {
    ExpectedBox(std::string text, MessageButtons buttons = MessageButtons::Ok, MessageAnswer answer = MessageAnswer::Ok,
                std::string caption = {})
        : text(std::move(text)), buttons(buttons), answer(answer), caption(std::move(caption))
    {
    }
    // A box whose text only begins so: the rest names what the test cannot know, as the time in a file's name.
    static ExpectedBox beginningWith(std::string text)
    {
        ExpectedBox box(std::move(text));
        box.wholeText = false;
        return box;
    }
    std::string text;
    bool wholeText = true;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer answer = MessageAnswer::Ok;
    std::string caption;  // empty: the application title
};

class ScriptedNotifier : public Notifier {
public:
    // Installed as the process's notifier while it lives.
    explicit ScriptedNotifier(std::deque<ExpectedBox> boxes = {}) : boxes_(std::move(boxes)) { setNotifier(this); }
    ~ScriptedNotifier() override
    {
        setNotifier(nullptr);
        for (const ExpectedBox& box : boxes_)
            ADD_FAILURE() << "expected box never shown: " << box.text;
    }

    void expect(ExpectedBox box) { boxes_.push_back(std::move(box)); }
    bool allShown() const { return boxes_.empty(); }
    // The text of the last box shown, whole where the test expected only its beginning.
    const std::string& lastShown() const { return lastShown_; }

    MessageAnswer showMessage(const std::string& text, MessageType, MessageButtons buttons,
                              const std::string& caption = {}) override
    {
        lastShown_ = text;
        if (boxes_.empty()) {
            ADD_FAILURE() << "unexpected box: " << text;
            return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
        }
        const ExpectedBox box = boxes_.front();
        boxes_.pop_front();
        if (box.wholeText)
            EXPECT_EQ(text, box.text);
        else
            EXPECT_TRUE(text.starts_with(box.text)) << text;
        EXPECT_EQ(caption, box.caption) << text;
        EXPECT_EQ(buttons, box.buttons) << text;
        return box.answer;
    }

private:
    std::deque<ExpectedBox> boxes_;
    std::string lastShown_;
};
