#pragma once
// A recording stand-in for xdg-email, first in PATH while it lives: it writes
// the arguments it was given (each ended by a NUL byte) to a file, then ends
// with the status the test chose, or stays running as a mail client does.
// Beside it an xdg-mime names a mail program for mailto links.

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ScopedEnvironment.h"
#include "support/TempFolder.h"

class XdgEmailStub {
public:
    static constexpr int kStaysOpen = -1;

    explicit XdgEmailStub(int exitStatus = 0)
    {
        std::ofstream script(folder_.file("xdg-email"));
        script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << callsFile() << "'\n";
        if (exitStatus == kStaysOpen)
            script << "echo $$ > '" << pidFile() << "'\nexec sleep 60\n";
        else
            script << "exit " << exitStatus << "\n";
        script.close();
        ::chmod(folder_.file("xdg-email").c_str(), 0755);
        answerMailtoHandler("stub-mail.desktop");
        const char* path = std::getenv("PATH");
        environment_.set("PATH", folder_.path() + (path ? ":" + std::string(path) : std::string()));
    }
    ~XdgEmailStub()
    {
        // A stub left open is ended with its test.
        if (const std::string pid = readFileBytes(pidFile()); !pid.empty()) ::kill(std::stoi(pid), SIGTERM);
    }

    // The arguments of the last call; empty when it was not called.
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> result;
        const std::string bytes = readFileBytes(callsFile());
        for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            result.push_back(bytes.substr(start, end - start));
        return result;
    }
    // The desktop's mail program, as xdg-mime answers for mailto links; "" for none.
    void answerMailtoHandler(const std::string& desktopFile)
    {
        std::ofstream(folder_.file("xdg-mime")) << "#!/bin/sh\necho '" << desktopFile << "'\n";
        ::chmod(folder_.file("xdg-mime").c_str(), 0755);
    }
    bool called() const { return !readFileBytes(callsFile()).empty(); }
    bool running() const { return !readFileBytes(pidFile()).empty(); }
    // Where a stub that stays open writes its process id.
    std::string pidFile() const { return folder_.file("pid"); }

private:
    std::string callsFile() const { return folder_.file("calls"); }

    TempFolder folder_;
    ScopedEnvironment environment_;
};
