#pragma once
// The trace lines a test wrote: their texts, without module and time, from
// the moment a TraceLines is made, as UTF-8 (the file holds Windows-1252).
// The log goes to a temporary folder.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "support/TraceInTempFolder.h"

class TraceLines {
public:
    TraceLines() : start_(TraceInTempFolder::tracedText().size()) {}

    std::vector<std::string> texts() const
    {
        const std::string text = encoding::cp1252ToUtf8(TraceInTempFolder::tracedText().substr(start_));
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            const std::size_t body = line.find("  ");  // after "<module> - hh:mm:ss:mmmm"
            lines.push_back(body == std::string::npos ? line : line.substr(body + 2));
            at = end + 2;
        }
        return lines;
    }

    int count(const std::string& text) const
    {
        const std::vector<std::string> lines = texts();
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }

    bool has(const std::string& text) const { return count(text) > 0; }

private:
    std::size_t start_;
};
