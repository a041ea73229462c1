#pragma once
// The live session window in monitoring, or running a test, over the demonstration chain: the
// build's demonstration recording replayed through session-run's transport
// to the acquisition unit, its source and a new study, as a test begins.

#include <string>

namespace sessionpreview {

struct Options {
    int speed = 1;        // replay pace, times the unit's 1000 frames per second
    double afterSec = 5;  // seconds of monitoring before the picture
    // "", "derivation", "bp", "config", "averages", "cursors", "editor" or "question" (the last two with start)
    std::string show;
    std::string screenshot;  // empty: the window stays until closed
    bool wholeScreen = false;
    bool start = false;  // "Iniciar" pressed a second in: the recording runs into a test
    // Not empty: after afterSec the print button is pressed and its editor accepted, the strip page going to
    // this PDF file in place of the default printer; then the test ends and the window closes.
    std::string printStrip;
    std::string language = "es";  // the program's, which the window and its strip page speak
};

// The program's exit status; the data folder and registry go into folder.
int run(const Options& options, const std::string& folder);

}  // namespace sessionpreview
