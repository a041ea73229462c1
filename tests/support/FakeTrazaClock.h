#pragma once
// A clock the test sets by hand, with file creation times it decides.

#include <map>

#include "trace/TrazaClock.h"

class FakeTrazaClock : public TrazaClock {
public:
    LocalTime local {2024, 3, 5, 9, 5, 3, 7};
    std::int64_t utcFileTime = kFileTimeUnixEpoch + 1'709'629'503LL * kFileTimeUnitsPerSecond;
    std::int64_t steadyMs = 0;
    std::map<std::string, std::int64_t> creationTimes;  // by file name (not path)

    LocalTime localNow() const override { return local; }
    std::int64_t utcNowFileTime() const override { return utcFileTime; }
    std::int64_t steadyMilliseconds() const override { return steadyMs; }
    std::optional<std::int64_t> fileCreationTime(const std::string& path) const override
    {
        const auto name = path.substr(path.find_last_of('/') + 1);
        const auto it = creationTimes.find(name);
        if (it == creationTimes.end()) return std::nullopt;
        return it->second;
    }

    // A creation time that many days (and a minute) before "now".
    void createdDaysAgo(const std::string& name, int days)
    {
        creationTimes[name] = utcFileTime - (days * 86'400LL + 60) * kFileTimeUnitsPerSecond;
    }
};
