#pragma once
// The classification pane's two grids over a recording: the classes on the
// left and the beats of the class selected there on the right, each showing
// its selection and a few marked cells.

#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sample-studies/DisplayRecording.h"

namespace gridpage {

struct Options {
    int cellSize = 50;
    // "classes" shows both grids, "beats" the beat grid alone.
    std::string grids = "classes";
    std::vector<std::pair<std::string, int>> colours;
};

std::unique_ptr<QWidget> make(displayrecording::Recording& recording, const Options& options);

}  // namespace gridpage
