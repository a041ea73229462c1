// session-run: one whole exercise test without windows, or a stored study
// shown; session-run --help describes the command line and the output. In a
// build with the windows, --window runs the test in the live session window
// instead of the headless operator.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "classification/classes/BeatClassification.h"
#include "classification/classes/TypeLabels.h"
#include "session-run/SessionTool.h"

#ifdef OSTRELINE_SESSION_WINDOW
#include <QApplication>

#include "session-run/WindowOperator.h"
#endif

int main(int argc, char** argv)
{
    // As the program's start-up does, before any study is opened: a study's classes are labelled with these.
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        TBeatClassification::setBasicTypeLabel(type, translateTypeLabel(type).c_str());
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto window = std::find(arguments.begin(), arguments.end(), "--window");
    if (window == arguments.end()) return sessionrun::runSessionTool(arguments, std::cout, std::cerr);
#ifdef OSTRELINE_SESSION_WINDOW
    arguments.erase(window);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Ostreline Zozodazavu");
    sessionrun::RunHooks hooks;
    hooks.testOperator = sessionrun::runWindowOperator;
    return sessionrun::runSessionTool(arguments, std::cout, std::cerr, hooks);
#else
    std::cerr << "session-run: --window needs a build with the windows\n";
    return 2;
#endif
}
