#pragma once
// session-run started as a program of its own, as a script or a crash test
// starts it, and what --show then prints of the study the run left behind.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "platform/ChildProcess.h"
#include "tools/sessionrun/ToolRun.h"

// Starts <build>/bin/session-run with the arguments, its standard output and
// error going to the files out and err. With a file limit, no file the
// program writes may grow past that many bytes: such a write fails (EFBIG).
// A run expected to leave by its signal handler's _exit abandons its threads
// there on purpose; under the thread sanitizer, a finished thread nobody
// joined yet would count as a leak and change the exit status.
enum class ChildExit { Joined, AbandonsThreads };
inline pid_t startSessionRun(const std::vector<std::string>& arguments, const std::string& out, const std::string& err,
                             std::optional<rlim_t> fileLimit = {}, ChildExit exit = ChildExit::Joined)
{
    const std::string program = builtFile("session-run");
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Made before the fork: the child of a process with threads must not allocate before its exec.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (exit == ChildExit::Joined || std::string_view(*variable).substr(0, 13) != "TSAN_OPTIONS=")
            variables.emplace_back(*variable);
    if (exit == ChildExit::AbandonsThreads) {
        const char* options = std::getenv("TSAN_OPTIONS");
        variables.push_back("TSAN_OPTIONS=" + std::string(options ? options : "") + " report_thread_leaks=0");
    }
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    return startChild([&] {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) return 126;
        if (fileLimit) limitFileSize(*fileLimit);
        ::execve(program.c_str(), argv.data(), environment.data());
        return 127;
    });
}

// The child's exit code or minus the signal that ended it; a child still
// running after the wait is killed (giving -SIGKILL).
inline int waitChildFor(pid_t pid, std::chrono::seconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            return waitChild(pid);
        }
        ::usleep(20000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// What session-run --show printed of the newest study of a data folder.
struct ShownStudy {
    ToolRun run;
    int stages = 0;  // rows of the stage table
    double lastStageStart = 0;
    double lastStageDuration = 0;
    double recorded = 0;  // seconds of signal
    int beats = 0;        // every beat of the beat file

    explicit ShownStudy(const std::vector<std::string>& arguments) : run(shownRun(arguments))
    {
        const Printed printed(run.out);
        stages = static_cast<int>(printed.stages.size());
        if (!printed.stages.empty()) {
            lastStageStart = std::stod(printed.stages.back()[2]);
            lastStageDuration = std::stod(printed.stages.back()[3]);
        }
        if (printed.values.contains("RECORDED")) recorded = std::stod(printed.values.at("RECORDED"));
        if (printed.values.contains("BEATS")) {
            const std::string& all = printed.values.at("BEATS");
            beats = std::stoi(all.substr(all.find('/') + 1));
        }
    }

private:
    // As the program's start-up does: a study's classes are labelled with these.
    static ToolRun shownRun(const std::vector<std::string>& arguments)
    {
        installBasicTypeLabels();
        return runTool(arguments);
    }
};
