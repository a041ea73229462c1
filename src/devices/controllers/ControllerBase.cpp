/*
 * Runs a command's exchange over the connection: Send purges, writes and waits, then leaves the
 * answer to ReadResponse. A returned response still belongs to its command and must not outlive
 * it. Send turns exceptions into a code, while ReadResponse and WriteAll called on their own let
 * them through.
 */
#include "devices/controllers/ControllerBase.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

ControllerBase::ControllerBase(ConnectionBase* connection) : connection(connection) {}

Response* ControllerBase::Send(Command* command, int* error)
{
    int ignored = 0;
    int& code = error ? *error : ignored;
    if (!command) {
        code = kNoCommand;
        return nullptr;
    }
    try {
        if (command->getPurgeBeforeSend()) {
            code = connection->purgeOutput();
            if (code == 0) code = connection->purgeInput();
            if (code != 0) return nullptr;
        }
        code = WriteAll(command->getBytes(), command->getLength());
        // Null with code 0 is the success of a command that expects no answer, so callers must
        // look at the code as well as the pointer.
        if (code != 0 || command->getResponseCount() == 0) return nullptr;
        if (command->getReadDelay() > 0) Sleep(command->getReadDelay());
        return ReadResponse(command, &code);
    } catch (...) {
        code = kExchangeFailed;
        return nullptr;
    }
}

Response* ControllerBase::ReadResponse(Command* command, int* error)
{
    int ignored = 0;
    int& code = error ? *error : ignored;
    if (!command) {
        code = kNoCommand;
        return nullptr;
    }
    code = 0;
    // With a length of 0 or less nothing is read and the result is -4.
    std::vector<char> buffer(static_cast<std::size_t>(std::max(command->getResponseLength(), 0)));
    for (std::size_t received = 0; received < buffer.size();) {
        int got = 0;
        // One byte at a time, so that nothing beyond the matching answer is taken from the
        // transport.
        code = connection->read(buffer.data() + received, 1, &got);
        if (code != 0) return nullptr;
        // The transport has waited out its time-out: the machine has nothing more to say.
        if (got <= 0) break;
        ++received;
        // The answers are tried after each byte, so one that matches after 3 bytes wins over one
        // that needs 5; at the same length the first added wins.
        for (int i = 0; i < command->getResponseCount(); ++i) {
            Response* response = command->getResponse(i);
            if (response->matches(buffer.data(), static_cast<int>(received))) return response;
        }
    }
    code = kNoMatch;
    return nullptr;
}

int ControllerBase::WriteAll(const void* bytes, int length)
{
    const char* next = static_cast<const char*>(bytes);
    for (int left = length; left > 0;) {
        int written = 0;
        const int code = connection->write(next, left, &written);
        if (code != 0) return code;
        // A write that succeeds but moves nothing would otherwise repeat forever.
        if (written <= 0) return kExchangeFailed;
        // Keeps the pointer inside the message should the transport report more than it was given.
        written = std::min(written, left);
        next += written;
        left -= written;
    }
    return 0;
}

void ControllerBase::Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
