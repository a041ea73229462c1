#pragma once
// The process's trace log, pointed once per test program at a temporary folder: it keeps its file open, so
// every test writes to that folder and reads the lines written since it began.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Encoding.h"
#include "support/TempFolder.h"
#include "trace/Traza.h"

inline const std::string& controllerTraceFolder()
{
    static TempFolder folder;
    static const bool pointed = (Traza::instancia()->setPathArchivo(folder.path() + "/"), true);
    (void)pointed;
    return folder.path();
}

// The folder is pointed before the first test, whatever the order the tests run in: a test that traced before
// any other asked for the folder would open the day's file elsewhere, and the log keeps that file open.
class ControllerTraceFolderFirst : public ::testing::Environment {
    void SetUp() override { controllerTraceFolder(); }
};

inline ::testing::Environment* const controllerTraceFolderFirst =
    ::testing::AddGlobalTestEnvironment(new ControllerTraceFolderFirst);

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

    // The texts of the lines, without module and time ("<module> - hh:mm:ss:mmmm  <text>").
    std::vector<std::string> lines() const
    {
        std::vector<std::string> texts;
        const std::string all = encoding::cp1252ToUtf8(text());
        for (std::size_t begin = 0, end; (end = all.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
            const std::size_t textStart = all.find("  ", begin);
            texts.push_back(textStart < end ? all.substr(textStart + 2, end - textStart - 2) : std::string());
        }
        return texts;
    }

private:
    std::size_t start_ = wholeControllerTrace().size();
};
