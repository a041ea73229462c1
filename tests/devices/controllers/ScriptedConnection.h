#pragma once
// An in-memory byte transport that plays a script: each write takes at most
// the next allowance's bytes (or fails with its code), each read hands out the
// next scripted byte, and nothing once they are used up, as a port whose
// time-out ran out. Everything written is kept.

#include <deque>
#include <stdexcept>
#include <string>

#include "devices/ConnectionBase.h"

class ScriptedConnection : public ConnectionBase {
public:
    struct Write {
        int code = 0;
        int allowance = 1 << 30;  // bytes it takes at most
    };

    std::deque<Write> writes;  // an empty script takes every write whole
    std::string incoming;
    int readCode = 0;
    int purgeInputCode = 0;
    int purgeOutputCode = 0;
    bool throwOnWrite = false;

    std::string written;
    int writeCalls = 0;
    int readCalls = 0;
    std::string purges;  // "I" and "O" in the order they came

    int write(const void* buf, int n, int* moved) override
    {
        ++writeCalls;
        if (throwOnWrite) throw std::runtime_error("the port went away");
        Write next;
        if (!writes.empty()) {
            next = writes.front();
            writes.pop_front();
        }
        *moved = 0;
        if (next.code != 0) return next.code;
        *moved = std::min(n, next.allowance);
        written.append(static_cast<const char*>(buf), static_cast<std::size_t>(*moved));
        return 0;
    }

    int read(void* buf, int n, int* moved) override
    {
        ++readCalls;
        *moved = 0;
        if (readCode != 0) return readCode;
        const int count = std::min(n, static_cast<int>(incoming.size()));
        incoming.copy(static_cast<char*>(buf), static_cast<std::size_t>(count));
        incoming.erase(0, static_cast<std::size_t>(count));
        *moved = count;
        return 0;
    }

    int purgeInput() override
    {
        purges += 'I';
        return purgeInputCode;
    }

    int purgeOutput() override
    {
        purges += 'O';
        return purgeOutputCode;
    }

    int open() override { return 0; }
    int close() override { return 0; }
};
