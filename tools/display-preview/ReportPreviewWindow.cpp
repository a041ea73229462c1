/*
 * Makes the sample report named by the caller and builds a ReportPreview widget on a report
 * already made. `prepared` registers the report views, then picks the strip page, one of the two
 * study reports or the many-page text report by name. The study reports share one template, which
 * points the process's environment at a folder of its own, opens the study there, prepares the
 * report and closes the study again. `make` works from the finished PreparedReport alone, so it
 * can run after the study has been closed.
 */
#include "display-preview/ReportPreviewWindow.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "classification/classes/BeatClassification.h"
#include "classification/classes/TypeLabels.h"
#include "reports/ecg/FormEcgReport.h"
#include "reports/layer/ReportPreview.h"
#include "reports/stress/FormErgoReport.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/DisplayRecording.h"
#include "sample-studies/FixtureStudy.h"
#include "sample-studies/ReportSamples.h"
#include "sample-studies/StressFixtureStudy.h"
#include "storage/SettingsStore.h"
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
    // Appends, since getCount() is the first free index: the pulse at 63.05 goes to index 0, the
    // next to index 1.
    TValueArray pulses(0, "PACEMAKER_PULSES");
    for (double t : recording.pacemakerPulses)
        pulses.setValue(pulses.getCount(), t);
    // One flag per channel of the recording, each set to 1, so the list's length follows the
    // signal and not a fixed lead count.
    const std::vector<std::uint8_t> allLeads(recording.signal->getChannelCount(), 1);
    return reportsamples::preparedStripPage(
        {recording.signal.get(), recording.signal.get(), recording.beats.get(), &pulses, allLeads}, 12);
}

// A data folder and registry of the report's own below folder, its reports in the language given ("" the
// default), with the beat types labelled as the program's start-up labels them before any study is opened.
void useDataFolder(const std::string& folder, const std::string& language)
{
    // The folder has to exist before the registry file can be written in it. The last argument of
    // setenv replaces an earlier value, so a second report in the same process moves to its own
    // folder; the change is process-wide and is not undone here.
    std::filesystem::create_directories(folder);
    ::setenv("OSTRELINE_COMMON_APPDATA", folder.c_str(), 1);
    ::setenv("OSTRELINE_REGISTRY", (folder + "/registry.ini").c_str(), 1);
    // Written after the variables are set, so that the language goes to this report's registry and
    // not to the one in use before.
    SettingsStore().writeConfig("language/report", language.c_str());
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type)
        TBeatClassification::setBasicTypeLabel(type, translateTypeLabel(type).c_str());
}

// The report of the study `open` opens, in a data folder of its own below folder, prepared as the report pane
// prepares it.
template <typename Report>
PreparedReport studyReport(const std::string& folder, const std::string& language,
                           const std::function<TErgoStudy*(TErgoDatabase&)>& open)
{
    // Has to come before the database is constructed and before `open` makes a study.
    useDataFolder(folder, language);
    TVclErgoDatabase database;
    TErgoStudy* study = open(database);
    Report report(database);
    report.setStudy(*study);
    // Prepared while the database, the study and the report form are alive; the result is returned
    // by value once the study is closed.
    PreparedReport prepared =
        reportsamples::prepare(report.activeReport(), report.reportTranslator(), report.reportFormat());
    database.closeStudy(study);
    return prepared;
}

}  // namespace

// A name other than strip, stress or ecg gives the text report. The study reports get separate
// subfolders, so their databases do not mix. `language` has no effect on the strip and text
// reports.
PreparedReport prepared(const std::string& report, const std::string& folder, const std::string& language)
{
    registerReportViews();
    if (report == "strip") return stripReport(folder);
    if (report == "stress")
        return studyReport<TFormErgoReport>(folder + "/stress-data", language,
                                            [](TErgoDatabase& database) { return openStressFixtureStudy(database); });
    if (report == "ecg")
        return studyReport<TFormEcgReport>(folder + "/ecg-data", language,
                                           [](TErgoDatabase& database) { return openFixtureStudy(database); });
    return reportsamples::TextsReport(120).prepare();
}

// A zoom other than "width" or "original", the empty one included, shows the whole page. The
// caller owns the widget and still has to show it.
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
