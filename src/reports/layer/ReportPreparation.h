#pragma once
// Prepares a report definition into output pages in short steps, so that the
// caller's event loop (and its progress window) runs in between: a step
// evaluates one band instance, or reads one part of a view's data (a lead of a
// strip) when the view reads its data in parts.
//
// Report pages print in index order, hidden ones skipped with their bands and
// data sets; each starts a new output page. On an output page: the report
// title (first output page of its report page), the page header, the bands
// in order, the page footer at the bottom. A band instance that does not fit
// goes whole to the next page, or breaks between text lines when its band may
// split or when it is taller than a whole page.

#include <memory>
#include <optional>

#include "platform/DateTime.h"
#include "reports/layer/BandEvaluator.h"
#include "reports/layer/BandSequence.h"
#include "reports/layer/PreparedReport.h"

class LocalClock;
class ReportDefinition;
class ReportFormat;
class Translator;

class ReportPreparation {
public:
    // The definition needs its handler; all four must outlive the preparation.
    ReportPreparation(ReportDefinition& definition, const Translator& translator, const ReportFormat& format,
                      const LocalClock& clock);

    // One step; false when the report is complete.
    bool advance();
    void run();
    const PreparedReport& result() const { return result_; }

private:
    // An output page being filled.
    struct OutputPage {
        PreparedPage page;
        double y = 0;          // where the next band goes
        double bodyStart = 0;  // below the title and the headers
        double freshRoom = 0;  // the body's room on a page of its own
        double bottom = 0;     // above the footer
    };

    bool openNextPage();
    void openOutputPage();
    // Starts the next band instance of the output page, or places the rest of a split one, or closes
    // the page when nothing more goes on it.
    void startInstance();
    // Puts an evaluated instance on the output page, what does not fit kept for the next.
    void fit(PlacedBand instance);
    void closeOutputPage();
    void place(PlacedBand band, PreparedPage& page, double& y);
    PlacedBand evaluate(const BandStep& step);
    std::optional<QString> builtIn(const QString& name) const;
    const ReportBand* bandOf(BandKind kind) const;

    ReportDefinition& definition_;
    const ReportFormat& format_;
    TDateTime today_;
    BandEvaluator evaluator_;
    PreparedReport result_;

    bool started_ = false;
    bool finished_ = false;
    int pageIndex_ = 0;  // the report page being prepared, 1-based; 0 before the first
    std::unique_ptr<BandSequence> sequence_;
    bool firstOutputPage_ = false;
    std::optional<PlacedBand> pending_;  // evaluated, waiting for the next output page
    int pageNumber_ = 0;
    std::optional<OutputPage> output_;
    std::optional<BandStep> instance_;  // the band instance being evaluated
};
