#pragma once
// One exchange of a command over a byte transport: purge when the command
// asks for it, write the whole template, and when the command lists answers,
// read byte by byte until one of them matches. The result codes: 0, -3 no
// command, -4 no answer matched (no byte came within the transport's
// time-out, or the answer buffer filled without a match), -10501 an
// exception, else the transport's own negative code.
//
// No locks: a controller that exchanges from two threads guards each
// exchange itself.

#include "devices/ConnectionBase.h"
#include "devices/controllers/Command.h"

class ControllerBase {
public:
    static constexpr int kNoCommand = -3;
    static constexpr int kNoMatch = -4;
    static constexpr int kExchangeFailed = -10501;

    // The connection is not owned.
    explicit ControllerBase(ConnectionBase* connection);
    virtual ~ControllerBase() = default;
    ControllerBase(const ControllerBase&) = delete;
    ControllerBase& operator=(const ControllerBase&) = delete;

    // Creates the controller's commands.
    virtual void Initialize() {}

    // The matched response or null; the code goes to error.
    Response* Send(Command* command, int* error);
    Response* ReadResponse(Command* command, int* error);
    // 0 once every byte is out, the transport's code, or -10501 for a write that moved no byte.
    int WriteAll(const void* bytes, int length);
    static void Sleep(int milliseconds);

protected:
    ConnectionBase* connection;
};
