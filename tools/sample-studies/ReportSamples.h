#pragma once
// Reports to try the report layer on: the live window's one-page strip print
// as the window builds it, and a text-heavy report of many pages.
// The preview tool, the tests and the benchmarks share them.

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportDataSet.h"
#include "reports/layer/ReportDefinition.h"
#include "reports/layer/ReportHandler.h"

class ReportFormat;
class TBeatList;
class TFormErgoReport;
class Translator;
class TSignal;
class TValueArray;

namespace reportsamples {

// Prepares a definition with its own handler: Spanish texts, printed on 5 March 2026 at 9:30.
PreparedReport prepare(ReportDefinition& definition);
// The same in the translator's language and the format's forms.
PreparedReport prepare(ReportDefinition& definition, const Translator& translator, const ReportFormat& format);
// Prepares the stress-test report readied for its study (setStudy) in its own language, on the same date.
PreparedReport prepare(TFormErgoReport& report);

// The live window's strip page with its strip view "currentStripGraphic" over the placeholder
// "MemoCurrentStrip". Needs registerReportViews().
std::unique_ptr<ReportDefinition> liveStripPage();

// Answers the strip page's texts and fills its strip from the signals given, as the live window will.
class LiveStripHandler : public ReportHandler {
public:
    struct Source {
        TSignal* filtered = nullptr;
        TSignal* raw = nullptr;
        const TBeatList* beats = nullptr;
        const TValueArray* pacemakerPulses = nullptr;
        std::vector<std::uint8_t> leadMask;
    };
    LiveStripHandler(Source source, double stripStart, double stripDuration)
        : source_(std::move(source)), start_(stripStart), duration_(stripDuration)
    {
    }

    std::optional<QString> getValue(const QString& name) override;
    void beforePrint(ReportObject& object) override;
    void progressStart(int) override {}
    void progress(int) override {}
    void progressStop() override {}

private:
    Source source_;
    double start_, duration_;
};

// Prepares the strip page over the source and gives its one page; the source may go afterwards.
PreparedReport preparedStripPage(const LiveStripHandler::Source& source, double stripStart);

// A report of texts and tables: a title, page header and footer, and per row a band of a few texts,
// one of them long enough to wrap. About 25 rows fill a page.
class TextsReport : public ReportHandler, public ReportDataSet {
public:
    explicit TextsReport(int rows);
    ReportDefinition& definition() { return *definition_; }
    PreparedReport prepare();

    std::optional<QString> getValue(const QString& name) override;
    void beforePrint(ReportObject&) override {}
    void progressStart(int) override {}
    void progress(int) override {}
    void progressStop() override {}
    void first() override { row_ = 0; }
    void next() override { ++row_; }
    bool eof() override { return row_ >= rows_; }

private:
    int rows_;
    int row_ = 0;
    std::unique_ptr<ReportDefinition> definition_;
};

}  // namespace reportsamples
