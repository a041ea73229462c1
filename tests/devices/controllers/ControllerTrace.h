#pragma once
// The process's trace log, pointed once per test program at a temporary folder: it keeps its file open, so
// every test writes to that folder and reads the lines written since it began.

#include <filesystem>
#include <string>

#include "support/TempFolder.h"
#include "trace/Traza.h"

inline const std::string& controllerTraceFolder()
{
    static TempFolder folder;
    static const bool pointed = (Traza::instancia()->setPathArchivo(folder.path() + "/"), true);
    (void)pointed;
    return folder.path();
}

inline std::string wholeControllerTrace()
{
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(controllerTraceFolder()))
        text += readFileBytes(entry.path().string());
    return text;
}

// The trace lines written during one test.
class TraceSince {
public:
    std::string text() const { return wholeControllerTrace().substr(start_); }

private:
    std::size_t start_ = wholeControllerTrace().size();
};
