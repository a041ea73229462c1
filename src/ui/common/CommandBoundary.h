#pragma once
// Every handler of a menu item, button or action runs inside runCommand. The
// handler's own guards work as it writes them; an exception that escapes them
// is traced and its text shown through the notifier, and the program goes on,
// so one failed command never ends the run with every open study in it.

#include <functional>

// True when body returned normally. unit and operation name the handler in
// the trace line.
bool runCommand(const char* unit, const char* operation, const std::function<void()>& body);
