#pragma once
// Owners' interfaces as the display tests fake them: clipping finders that
// answer from a list or misbehave, and the owners' list of pacemaker pulses.

#include <algorithm>
#include <utility>
#include <vector>

#include "displays/ClippingFinder.h"
#include "sample-studies/DisplayRecording.h"

// A finder that reports the runs it was given, as asked, and counts its calls.
class ListedRuns final : public IClippingFinder {
public:
    explicit ListedRuns(std::vector<std::pair<int, int>> runs) : runs_(std::move(runs)) {}
    bool find(int, int from, int to, int& runStart, int& runEnd) override
    {
        if (++calls > 100000) return false;
        for (const auto& [start, end] : runs_)
            if (end > from && start < to) {
                runStart = std::max(start, from);
                runEnd = std::min(end, to);
                return true;
            }
        return false;
    }
    int calls = 0;

private:
    std::vector<std::pair<int, int>> runs_;
};

// A finder that misbehaves: it answers a run of its choice whatever it is asked.
class FixedAnswer final : public IClippingFinder {
public:
    FixedAnswer(int start, int end, bool relativeToFrom) : start_(start), end_(end), relative_(relativeToFrom) {}
    bool find(int, int from, int, int& runStart, int& runEnd) override
    {
        if (++calls > 100000) return false;
        runStart = start_ + (relative_ ? from : 0);
        runEnd = end_ + (relative_ ? from : 0);
        return true;
    }
    int calls = 0;

private:
    int start_, end_;
    bool relative_;
};

// The owners' list of pulse times.
using Pulses = displayrecording::PulseList;
