#pragma once
// session-run run in the test's process: its exit status and what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "session-run/SessionTool.h"

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};

inline ToolRun runTool(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = sessionrun::runSessionTool(arguments, out, err);
    return {status, out.str(), err.str()};
}
