#pragma once
// Where the live window hands over the print of its strip: the values of the
// printed moment and its page, prepared whole by the window at the moment of
// the print, so that what the window does next never reaches the paper.

#include <string>

class QWidget;

#include "reports/layer/PreparedReport.h"

struct StripPrint {
    double stripStart = 0;  // seconds from the recording's start, never below 0
    float eventSpeed = 0;
    float eventIncline = 0;
    float eventWorkload = 0;
    std::string description;  // the event editor's
    PreparedReport page;
};

class StripReportPrinter {
public:
    virtual ~StripReportPrinter() = default;
    // Never throws: a printer that fails is the printer's to tell.
    virtual void print(const StripPrint& strip) = 0;
    // Before a print the operator asked for, on the main thread: false when there is nowhere to print it
    // (the operator cancelled the choice of a printer).
    virtual bool choosePrinter(QWidget* parent)
    {
        (void)parent;
        return true;
    }
};
