#pragma once
// A report handler and data sets that write every call into one log, so a
// test reads the exact order of the layer's calls; the handler answers the
// variables it is given and may change objects before they print.

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include "reports/layer/ReportDataSet.h"
#include "reports/layer/ReportHandler.h"
#include "reports/layer/ReportObject.h"

class RecordingHandler : public ReportHandler {
public:
    std::optional<QString> getValue(const QString& name) override
    {
        log << "value " + name;
        const auto found = values.find(name);
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void beforePrint(ReportObject& object) override
    {
        log << "before " + object.name;
        if (onBeforePrint) onBeforePrint(object);
    }
    void progressStart(int value) override { log << QString("progressStart %1").arg(value); }
    void progress(int pagesDone) override { log << QString("progress %1").arg(pagesDone); }
    void progressStop() override { log << "progressStop"; }

    // The log without the lines that start with any of the prefixes.
    QStringList logWithout(const QStringList& prefixes) const
    {
        QStringList kept;
        for (const QString& line : log) {
            bool drop = false;
            for (const QString& prefix : prefixes)
                drop = drop || line.startsWith(prefix);
            if (!drop) kept << line;
        }
        return kept;
    }

    std::map<QString, QString> values;
    std::function<void(ReportObject&)> onBeforePrint;
    QStringList log;
};

// Rows 0 .. count - 1; the current row is readable, and each call is logged.
class RecordingDataSet : public ReportDataSet {
public:
    RecordingDataSet(QString name, int count, QStringList& log) : name_(std::move(name)), count_(count), log_(log) {}

    void first() override
    {
        log_ << "first " + name_;
        row = 0;
    }
    void next() override
    {
        log_ << "next " + name_;
        ++row;
    }
    bool eof() override
    {
        log_ << "eof " + name_;
        return row >= count_;
    }

    int row = 0;

private:
    QString name_;
    int count_;
    QStringList& log_;
};
