// session-run --window: the demonstration test run in the live window,
// started as a program of its own with the window probe preloaded.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ChildProcess.h"
#include "support/TempFolder.h"

namespace session_run_window_test {

namespace {

// Runs the session program as a separate process in its window mode and checks that a SIGTERM ends
// it in order. The child sets its environment and redirects its output before execl; the parent
// polls the probe's file for the window's line, signals the child, waits for it and only then
// reads what it printed. Program paths start at OSTRELINE_BINARY_DIR, which must be set.
std::string built(const std::string& path)
{
    return std::string(std::getenv("OSTRELINE_BINARY_DIR")) + "/" + path;
}

// Waits (bounded) until the file holds the text.
bool waitForText(const std::string& file, const std::string& text)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < deadline) {
        if (readFileBytes(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(SessionRunWindowTest, TheWindowMonitorsMaximisedAndATerminationSavesAndPrintsTheStudy)
{
    TempFolder temp;
    const std::string windows = temp.file("windows.txt");
    const std::string out = temp.file("out.txt");
    const pid_t pid = startChild([&] {
        ::setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("LD_PRELOAD", built("tests/libwindow_probe.so").c_str(), 1);
        ::setenv("OSTRELINE_WINDOW_PROBE", windows.c_str(), 1);
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(temp.file("err.txt").c_str(), "w", stderr))
            return 126;
        const std::string program = built("bin/session-run");
        const std::string recording = built("bin/ecg1000.bin");
        ::execl(program.c_str(), program.c_str(), "--window", "--speed", "1", "--data", temp.file("data").c_str(),
                recording.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails, since a successful call replaces the process.
        return 127;
    });
    // kill() with 0 or -1 would signal a whole group of processes, so a failed start must stop the
    // test here.
    ASSERT_GT(pid, 0);
    // Kept in a variable and checked later: an assertion here would leave the child running when
    // the window's line never comes.
    const bool shown = waitForText(windows, "TFormSession\tmaximised\tOstreline Zozodazavu - Estudio: session-run ");
    const std::string seen = readFileBytes(windows);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitChild(pid), 0) << readFileBytes(temp.file("err.txt"));
    EXPECT_TRUE(shown) << seen;
    // Read after the child has ended, because output sent to a file can stay buffered until exit.
    const std::string printed = readFileBytes(out);
    EXPECT_EQ(printed.rfind("study=1\t", 0), 0u) << printed;
    EXPECT_NE(printed.find("END=interrupted"), std::string::npos) << printed;
}

}  // namespace session_run_window_test
