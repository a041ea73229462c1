#pragma once
// What the stress-test report tells the report pane while it is prepared:
// the page being made, and the warnings to show once the preparation has
// ended (a box in the middle of it would run an event loop inside it).

#include <QString>

class IReportProgress {
public:
    virtual ~IReportProgress() = default;
    // The preparation starts at this page (1-based); the window shows it.
    virtual void progressStart(int page) = 0;
    virtual void progressPage(int page) = 0;
    // The preparation ended: the window closes.
    virtual void progressStop() = 0;
    virtual void warning(const QString& text) = 0;
};
