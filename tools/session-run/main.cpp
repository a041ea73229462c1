// session-run: one whole exercise test without windows, or a stored study
// shown; session-run --help describes the command line and the output.

#include <iostream>
#include <string>
#include <vector>

#include "session-run/SessionTool.h"

int main(int argc, char** argv)
{
    return sessionrun::runSessionTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
