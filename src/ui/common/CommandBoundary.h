#pragma once
// Every handler of a menu item, button or action runs inside runCommand. The
// handler's own guards work as it writes them; an exception that escapes them
// is traced and its text shown through the notifier, and the program goes on,
// so one failed command never ends the run with every open study in it.

#include <functional>
#include <string>

// True when body returned normally. unit and operation name the handler in
// the trace line.
bool runCommand(const char* unit, const char* operation, const std::function<void()>& body);

// The texts of an operation's own guard: a failure with a text is traced as
// the unit's prefix, traced and the text, and shown as the translation of
// shown followed by the text; any other failure is traced as the prefix and
// unspecified and shown as the translation of unspecified.
struct GuardTexts {
    const char* traced;
    const char* shown;
    const char* unspecified;
};

// True when body returned normally; a failure is traced and shown as texts say, and ends there.
bool runGuarded(const std::string& tracePrefix, const GuardTexts& texts, const std::function<void()>& body);
