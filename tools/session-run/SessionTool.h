#pragma once
// session-run as a whole: the command line read, then --help, a stored study
// shown, or a test run. What the program prints goes to out, its messages to
// err; the result is the program's exit status (see --help).

#include <ostream>
#include <string>
#include <vector>

#include "session-run/TestRun.h"

namespace sessionrun {

struct CommandLine;

// hooks reach a test run (a window as its operator, say).
int runSessionTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const RunHooks& hooks = {});

// --show: study N (or the largest number) of the data folder DIR, opened
// through the database over DIR as the application-data folder and
// DIR/registry.ini as the registry file, printed and, with --beats-out, its
// beat table written whole to that file. The study is released without
// anything written to it. 1 with the reason on err when the folder, the
// study or the beat file cannot be had.
int showStudy(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace sessionrun
