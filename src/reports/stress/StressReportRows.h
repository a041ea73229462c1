#pragma once
// Where the stress-test report's five data sets stand while it is prepared:
// the values and the graphic objects read the current stage, lead, event
// strip and full-disclosure page from here.

#include <functional>

#include "reports/layer/ReportDataSet.h"

struct StressReportRows {
    bool summaryPending = false;
    int stageIndex = 0;
    double stageStartTime = 0;  // s, the sum of every earlier stage's duration
    int leadIndex = 0;
    int eventIndex = 0;
    double eventOffset = 0;              // s into the current event
    double stripSeconds = 0;             // s of one event strip
    double fullDisclosurePageStart = 0;  // s
};

// A data set whose rows the report holder walks.
class RowWalk final : public ReportDataSet {
public:
    RowWalk(std::function<void()> first, std::function<void()> next, std::function<bool()> eof)
        : first_(std::move(first)), next_(std::move(next)), eof_(std::move(eof))
    {
    }
    void first() override { first_(); }
    void next() override { next_(); }
    bool eof() override { return eof_(); }

private:
    std::function<void()> first_;
    std::function<void()> next_;
    std::function<bool()> eof_;
};
