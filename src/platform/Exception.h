#pragma once
// The one exception class of the system. It carries the exact text that the
// operation documents (a class-and-operation text in the signal library, a
// Spanish text in the windows), so callers can log it and show it unchanged.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};
