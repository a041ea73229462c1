#pragma once
// Where the live window hands over the print of its strip: what the strip
// report reads, filled in by the window at the moment of the print.

#include <string>

struct StripPrint {
    double stripStart = 0;  // seconds from the recording's start, never below 0
    float eventSpeed = 0;
    float eventIncline = 0;
    float eventWorkload = 0;
    std::string description;  // the event editor's
};

class StripReportPrinter {
public:
    virtual ~StripReportPrinter() = default;
    virtual void print(const StripPrint& strip) = 0;
};
