#pragma once
// What the report code answers while a report is prepared.

#include <QString>
#include <optional>

class ReportObject;

class ReportHandler {
public:
    virtual ~ReportHandler() = default;
    // The text of a bracketed variable; nothing when the report code does not know it.
    virtual std::optional<QString> getValue(const QString& name) = 0;
    // Called for every object of a band instance before its text is evaluated or its data copied.
    virtual void beforePrint(ReportObject& object) = 0;
    virtual void progressStart(int value) = 0;
    virtual void progress(int pagesDone) = 0;
    virtual void progressStop() = 0;
};
