#pragma once
// The process locale a desktop session sets (Qt takes it from LANG and LC_ALL
// at start), for one scope and put back after it: the C library's own texts
// (strerror and its kin) follow it. LANGUAGE is removed meanwhile, as glibc
// would let it choose those texts before the locale.

#include <clocale>
#include <initializer_list>
#include <string>

#include "platform/ScopedEnvironment.h"

class DesktopLocale {
public:
    // The first of the names that is installed; none taken when none is (installed() says so).
    explicit DesktopLocale(std::initializer_list<const char*> names) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : names)
            if (std::setlocale(LC_ALL, name) != nullptr) {
                name_ = name;
                environment_.set("LANGUAGE", std::nullopt);
                environment_.set("LC_ALL", name_);
                environment_.set("LANG", name_);
                return;
            }
    }
    DesktopLocale(const DesktopLocale&) = delete;
    DesktopLocale& operator=(const DesktopLocale&) = delete;
    ~DesktopLocale() { std::setlocale(LC_ALL, previous_.c_str()); }

    bool installed() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

private:
    std::string previous_;
    std::string name_;
    ScopedEnvironment environment_;
};
