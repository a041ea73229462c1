#pragma once
// Message boxes asked for by code that has no windows of its own. The program
// installs the Qt notifier; headless runs and tests use the plain one, which
// traces the message and, with nobody there to answer, gives the safe answer.

#include <deque>
#include <functional>
#include <mutex>
#include <string>

enum class MessageType { Information, Warning, Error, Confirmation };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class Notifier {
public:
    virtual ~Notifier() = default;
    // Blocks until the user closes the message. text is already translated; an empty caption titles the box
    // with the application's name.
    virtual MessageAnswer showMessage(const std::string& text, MessageType type, MessageButtons buttons,
                                      const std::string& caption = {}) = 0;
};

// Hands "Mensaje: <text>" to its log function (the program passes the trace
// log) and answers with the box's safe button: Ok for a notice, Cancel or No
// for a question, so a run without a user never confirms a destructive step.
// The caller may script the answers of the next boxes, one each in order; a
// scripted answer that the box does not offer gives the safe one instead.
class HeadlessNotifier : public Notifier {
public:
    explicit HeadlessNotifier(std::function<void(const std::string&)> log = {},
                              std::deque<MessageAnswer> scriptedAnswers = {})
        : log_(std::move(log)), scriptedAnswers_(std::move(scriptedAnswers))
    {
    }
    MessageAnswer showMessage(const std::string& text, MessageType type, MessageButtons buttons,
                              const std::string& caption = {}) override;

private:
    std::function<void(const std::string&)> log_;
    std::mutex mutex_;  // boxes may come from any thread
    std::deque<MessageAnswer> scriptedAnswers_;
};

// The process's notifier; the headless one until the program sets another,
// which must outlive its users.
Notifier& notifier();
void setNotifier(Notifier* notifier);
