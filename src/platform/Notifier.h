#pragma once
// Message boxes asked for by code that has no windows of its own. The program
// installs the Qt notifier; headless runs and tests use the plain one, which
// traces the message and answers as if the user had pressed the first button.

#include <functional>
#include <string>

enum class MessageType { Information, Warning, Error, Confirmation };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class Notifier {
public:
    virtual ~Notifier() = default;
    // Blocks until the user closes the message. text is already translated.
    virtual MessageAnswer showMessage(const std::string& text, MessageType type, MessageButtons buttons) = 0;
};

// Hands "Mensaje: <text>" to its log function (the program passes the trace
// log) and answers Ok, or Yes for a yes/no question.
class HeadlessNotifier : public Notifier {
public:
    explicit HeadlessNotifier(std::function<void(const std::string&)> log = {}) : log_(std::move(log)) {}
    MessageAnswer showMessage(const std::string& text, MessageType type, MessageButtons buttons) override;

private:
    std::function<void(const std::string&)> log_;
};

// The process's notifier; the headless one until the program sets another,
// which must outlive its users.
Notifier& notifier();
void setNotifier(Notifier* notifier);
