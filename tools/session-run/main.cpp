// session-run: one whole exercise test without windows, or a stored study
// shown; session-run --help describes the command line and the output.

#include <iostream>
#include <string>
#include <vector>

#include "classification/classes/BeatClassification.h"
#include "classification/classes/TypeLabels.h"
#include "session-run/SessionTool.h"

int main(int argc, char** argv)
{
    // As the program's start-up does, before any study is opened: a study's classes are labelled with these.
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        TBeatClassification::setBasicTypeLabel(type, translateTypeLabel(type).c_str());
    return sessionrun::runSessionTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
