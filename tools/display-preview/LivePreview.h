#pragma once
// The live window's displays for display-preview: two sweep monitors side by
// side over the newest seconds of a generator recording, and the six trends
// of a 60-minute test course.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sample-studies/DisplayRecording.h"

class QWidget;

namespace livepreview {

// Two monitors as the live window lays them out in a 1920-wide window, with
// the averaged-beat strip on; the colours are set on both.
std::unique_ptr<QWidget> monitorWindow(displayrecording::Recording& recording,
                                       const std::vector<std::pair<std::string, int>>& colours);

// The heart rate, ST level and slope, blood pressure, METs and double
// product of a 60-minute course, set up as the live window sets them up.
std::unique_ptr<QWidget> trendWindow();

}  // namespace livepreview
