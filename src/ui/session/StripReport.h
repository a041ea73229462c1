#pragma once
// The live window's strip print: one A4 page with the study's heading, the
// printed moment's description, workload and last blood pressure, the ECG
// strip drawn by a TfrxSignalView put over its placeholder, and a footer
// saying the paper speed. The strip prints at 25 mm/s and 10 mm/mV: its
// seconds come from its width in the layer's own unit.
//
// The page is prepared afresh at every print; the prepared page owns what it
// shows, so it may be printed after the window moved on. Main thread only.

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "reports/layer/PreparedReport.h"
#include "reports/layer/ReportDefinition.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportHandler.h"

class TECGFilter;
class TErgoStudy;
struct StripPrint;

// What the page reads of the window at a print, beyond the printed moment.
struct StripWindowState {
    std::string speedUnits;
    std::string workloadUnits;
    double recordingTime = 0;  // the manager's, seconds
    int channelCount = 0;      // of the manager's raw signal
    // The filter switches as they stand.
    bool lineNotch = false;
    bool lowPass = false;
    bool baseline = false;
};

// The page with the strip's placeholder memo "MemoCurrentStrip", its texts in the windows' text domain.
std::unique_ptr<ReportDefinition> stripReportDefinition();

// The text of a bracketed name of the page, nothing for a name it does not know: the study's
// heading, "studyDateTime" (the study's short date; empty when its stamp does not read),
// "currentDescription", "eventWorkLoad" (by the study's protocol type) and "eventPasPad" (the last
// reading when it is at most 30 s old at the recording time).
std::optional<QString> reportGetValue(const QString& name, TErgoStudy& study, const StripPrint& moment,
                                      const StripWindowState& window, const ReportFormat& format);

class StripReport final : public ReportHandler {
public:
    // Both must outlive the report; the filter is configured at every print.
    StripReport(TErgoStudy& study, TECGFilter& ecgFilter);

    // Puts a view of the class over the memo, the memo grown by a unit around it, and takes the
    // strip's seconds from the view's width. Nothing when either is missing.
    void createStripView(const QString& memoName, const QString& className, const QString& viewName);
    bool hasStripView() const;
    double stripDuration() const { return stripDuration_; }

    // The page of the moment, prepared afresh (the strip view made at the first print).
    PreparedReport prepare(const StripPrint& moment, const StripWindowState& window);

    ReportDefinition& definition() { return *report_; }

    // Fills the strip view from the study for the moment being prepared; other objects pass.
    void reportBeforePrint(ReportObject& object);

    std::optional<QString> getValue(const QString& name) override;
    void beforePrint(ReportObject& object) override { reportBeforePrint(object); }
    void progressStart(int) override {}
    void progress(int) override {}
    void progressStop() override {}

private:
    TErgoStudy& study_;
    TECGFilter& ecgFilter_;
    std::unique_ptr<ReportDefinition> report_;
    ReportFormat format_;
    double stripDuration_ = 0;
    // The print being prepared.
    const StripPrint* moment_ = nullptr;
    const StripWindowState* window_ = nullptr;
};
