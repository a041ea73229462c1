#include "display-preview/ReportPreviewWindow.h"

#include "reports/layer/ReportPreview.h"
#include "reports/views/ReportViews.h"
#include "sample-studies/DisplayRecording.h"
#include "sample-studies/ReportSamples.h"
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

}  // namespace

std::unique_ptr<QWidget> make(const std::string& report, const std::string& zoom, const std::string& folder)
{
    registerReportViews();
    auto preview = std::make_unique<ReportPreview>();
    preview->setWindowTitle(QString::fromStdString("display-preview: report " + report));
    preview->resize(1200, 1000);
    preview->setReport(report == "strip" ? stripReport(folder) : reportsamples::TextsReport(120).prepare());
    preview->setZoom(zoom == "width"      ? ReportPreview::Zoom::PageWidth
                     : zoom == "original" ? ReportPreview::Zoom::OriginalSize
                                          : ReportPreview::Zoom::WholePage);
    return preview;
}

}  // namespace reportwindow
