#pragma once
// session-run run in the test's process: its exit status and what it printed.

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "session-run/SessionTool.h"
#include "session-run/TestRun.h"
#include "support/ReplayUnitTiming.h"

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};

inline ToolRun runTool(const std::vector<std::string>& arguments)
{
    sessionrun::RunHooks hooks;
    const auto throughAUnit = [](const std::string& argument) {
        return argument == "--unit-sim" || argument == "--usb";
    };
    if (std::ranges::none_of(arguments, throughAUnit)) hooks.unitTiming = kReplayUnitTiming;
    std::ostringstream out;
    std::ostringstream err;
    const int status = sessionrun::runSessionTool(arguments, out, err, hooks);
    return {status, out.str(), err.str()};
}

// A file the build wrote into <build>/bin: the tools and the demonstration recording. Test programs are built
// into <build>/tests.
inline std::string builtFile(const std::string& name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / name).string();
}

// The demonstration recording the build wrote.
inline std::string builtRecording()
{
    return builtFile("ecg1000.bin");
}

inline std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
        cells.push_back(cell);
    return cells;
}

// What a run printed: the stage rows, the reading rows and the key=value fields of the other lines.
struct Printed {
    explicit Printed(const std::string& out)
    {
        std::istringstream in(out);
        std::vector<std::vector<std::string>>* rows = nullptr;
        for (std::string line; std::getline(in, line);) {
            const std::vector<std::string> cells = fields(line);
            if (cells.empty()) continue;
            if (cells[0] == "stage") {
                rows = &stages;
                stageColumns = cells;
            } else if (cells[0] == "reading") {
                rows = &readings;
                readingColumns = cells;
            } else if (cells[0].find('=') != std::string::npos) {
                rows = nullptr;
                for (const std::string& cell : cells)
                    values[cell.substr(0, cell.find('='))] = cell.substr(cell.find('=') + 1);
            } else if (rows != nullptr) {
                rows->push_back(cells);
            }
        }
    }
    std::vector<std::vector<std::string>> stages, readings;
    std::vector<std::string> stageColumns, readingColumns;  // the header lines
    std::map<std::string, std::string> values;
};
