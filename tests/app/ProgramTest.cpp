// The program as a user starts it: a real process on Qt's offscreen platform,
// its data and registry in a temporary folder, its windows read by a probe
// preloaded into it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>

#include "platform/ChildProcess.h"
#include "platform/RegistryFile.h"
#include "platform/VersionInfo.h"
#include "support/TempFolder.h"

namespace program_test {

namespace {

class ProgramRun : public ::testing::Test {
protected:
    TempFolder temp;

    pid_t start()
    {
        const std::string built = std::getenv("OSTRELINE_BINARY_DIR");
        const std::string program = built + "/bin/ostreline";
        const std::string probe = built + "/tests/libwindow_probe.so";
        return startChild([&] {
            ::setenv("OSTRELINE_COMMON_APPDATA", temp.file("appdata").c_str(), 1);
            ::setenv("OSTRELINE_REGISTRY", temp.file("registry.ini").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("LD_PRELOAD", probe.c_str(), 1);
            ::setenv("OSTRELINE_WINDOW_PROBE", windowsFile().c_str(), 1);
            // A Spanish user's machine: the empty language setting follows it.
            ::setenv("LC_ALL", "es_ES.UTF-8", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            return 127;
        });
    }

    std::string traceFile() const
    {
        char day[16];
        const std::time_t now = std::time(nullptr);
        std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
        return temp.file("appdata/Ulvetta/OstrelineZurozidavo/Traza/TrazaAplicacion_") + day + ".txt";
    }

    // The visible top-level windows as the probe last wrote them: "<class>\t<maximised|normal>\t<title>" lines
    // in sorted order.
    std::string windowsFile() const { return temp.file("windows.txt"); }

    // Waits (bounded) until the file holds the text; a sanitizer build on a busy computer starts the program in
    // well over half a minute.
    static bool waitForText(const std::string& file, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (std::chrono::steady_clock::now() < deadline) {
            if (readFileBytes(file).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    bool waitForStartLine() const { return waitForText(traceFile(), "Iniciando la aplicacion"); }
};

class ProgramTest : public ProgramRun, public ::testing::WithParamInterface<int> {};

TEST_F(ProgramRun, TheMainWindowOpensMaximisedUnderTheProgramsTitleWithTheResolutionWarningOverIt)
{
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    // The offscreen screen is 800 x 600 and a new machine has never silenced the warning.
    const bool warned = waitForText(windowsFile(), "TFormScreenRes\t");
    const std::string windows = readFileBytes(windowsFile());
    ::kill(pid, SIGTERM);
    EXPECT_EQ(waitChild(pid), 0);
    ASSERT_TRUE(warned) << windows;

    EXPECT_EQ(windows,
              "TFormScreenRes\tnormal\tResolución de pantalla\n"
              "TMainForm\tmaximised\tOstreline Zozodazavu\n");
    const std::string trace = readFileBytes(traceFile());
    EXPECT_EQ(trace.find("Iniciando la aplicacion"), trace.find("  ") + 2) << "the first line\n" << trace;
}

TEST_P(ProgramTest, ATerminationSignalEndsTheRunNormally)
{
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForStartLine());
    ::kill(pid, GetParam());
    EXPECT_EQ(waitChild(pid), 0);

    const std::string trace = readFileBytes(traceFile());
    const std::string time = R"(\d\d:\d\d:\d\d:\d{4})";
    const std::regex first("^GUI - " + time + "  Iniciando la aplicacion \\(Version: " +
                           getVersionInfoString("ProductVersion") + "\\)\r\n");
    const std::regex last("GUI - " + time + "  Finalizando la aplicacion\r\n$");
    EXPECT_TRUE(std::regex_search(trace, first)) << trace;
    EXPECT_TRUE(std::regex_search(trace, last)) << trace;

    RegistryFile registry(temp.file("registry.ini"));
    const std::string key = "Software\\Ulvetta\\Ostreline Zozodazavu\\TrazaAplicacion";
    EXPECT_EQ(registry.readValue(key, "PathArchivo")->text,
              temp.file("appdata/Ulvetta/OstrelineZurozidavo/Traza"));
    EXPECT_EQ(registry.readValue(key, "PrefijoArchivo")->text, "TrazaAplicacion");
    EXPECT_EQ(registry.readValue(key, "ExtensionArchivo")->text, "txt");
    EXPECT_EQ(registry.readValue(key, "DuracionArchivo")->number, 10u);
    for (const char* module : {"GUI", "ADQ", "CON", "PROC"})
        EXPECT_EQ(registry.readValue(key + "\\Modulos", module)->number, 1u) << module;
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT));

}  // namespace

}  // namespace program_test
