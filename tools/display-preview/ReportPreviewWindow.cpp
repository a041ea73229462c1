#include "display-preview/ReportPreviewWindow.h"

#include <cstdlib>
#include <filesystem>

#include "classification/classes/BeatClassification.h"
#include "classification/classes/TypeLabels.h"
#include "reports/layer/ReportPreview.h"
#include "reports/stress/FormErgoReport.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/DisplayRecording.h"
#include "sample-studies/ReportSamples.h"
#include "sample-studies/StressFixtureStudy.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "study/ValueArray.h"

namespace reportwindow {

namespace {

PreparedReport stripReport(const std::string& folder)
{
    displayrecording::Options options;
    options.pacemakerPulses = {63.05, 63.85, 64.65};
    displayrecording::Recording recording = displayrecording::write(folder, options);
    TValueArray pulses(0, "PACEMAKER_PULSES");
    for (double t : recording.pacemakerPulses)
        pulses.setValue(pulses.getCount(), t);
    const std::vector<std::uint8_t> allLeads(recording.signal->getChannelCount(), 1);
    return reportsamples::preparedStripPage(
        {recording.signal.get(), recording.signal.get(), recording.beats.get(), &pulses, allLeads}, 12);
}

// The treadmill study in a data folder and registry of its own, its report as the report pane prepares it.
PreparedReport stressReport(const std::string& folder)
{
    const std::string data = folder + "/stress-data";
    std::filesystem::create_directories(data);
    ::setenv("OSTRELINE_COMMON_APPDATA", data.c_str(), 1);
    ::setenv("OSTRELINE_REGISTRY", (data + "/registry.ini").c_str(), 1);
    // As the program's start-up does, before any study is opened: a study's classes are labelled with these.
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        TBeatClassification::setBasicTypeLabel(type, translateTypeLabel(type).c_str());
    TVclErgoDatabase database;
    TErgoStudy* study = openStressFixtureStudy(database);
    TFormErgoReport report(database);
    report.setStudy(*study);
    PreparedReport prepared = reportsamples::prepare(report);
    database.closeStudy(study);
    return prepared;
}

}  // namespace

PreparedReport prepared(const std::string& report, const std::string& folder)
{
    registerReportViews();
    if (report == "strip") return stripReport(folder);
    if (report == "stress") return stressReport(folder);
    return reportsamples::TextsReport(120).prepare();
}

std::unique_ptr<QWidget> make(const std::string& report, const PreparedReport& prepared, const std::string& zoom)
{
    auto preview = std::make_unique<ReportPreview>();
    preview->setWindowTitle(QString::fromStdString("display-preview: report " + report));
    preview->resize(1200, 1000);
    preview->setReport(prepared);
    preview->setZoom(zoom == "width"      ? ReportPreview::Zoom::PageWidth
                     : zoom == "original" ? ReportPreview::Zoom::OriginalSize
                                          : ReportPreview::Zoom::WholePage);
    return preview;
}

}  // namespace reportwindow
