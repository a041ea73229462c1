/*
 * Builds the strip's page and fills it for one print at a time. stripReportDefinition() lays out
 * the memos, prepare() puts the strip view over its placeholder at the first print and runs the
 * preparation, and that run calls back getValue() for the bracketed names and reportBeforePrint()
 * for the objects. Both callbacks read the moment and the window through moment_ and window_,
 * which prepare() sets for the run and clears after it, so outside a run they have nothing to
 * give.
 */
#include "ui/session/StripReport.h"

#include <tuple>

#include "classification/classes/RawFileBeatClassification.h"
#include "platform/LocalClock.h"
#include "platform/Saturate.h"
#include "platform/Translator.h"
#include "platform/qt/DisplayFormat.h"
#include "reports/common/ReportStudyValues.h"
#include "reports/layer/ReportBuilder.h"
#include "reports/layer/ReportPreparation.h"
#include "reports/layer/ReportViewRegistry.h"
#include "reports/views/SignalView.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/filters/ECGFilter.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "trace/Traza.h"
#include "ui/session/StripReportPrinter.h"

namespace {

// A zero-based place in the study's list of risk factors: changing that list's order would move
// the pacemaker marks to another factor.
constexpr int kPacemakerFactor = 14;
// A reading older than this at the print is not the patient's present pressure.
constexpr double kPressureAgeSec = 30;

// Adds one unwrapped line of text and returns the object itself, so that the caller can still set
// its alignment, frame or visibility.
TextObject& memo(ReportBuilder& builder, ReportBand& band, const QString& name, QRectF bounds, const QString& text,
                 double height, bool bold)
{
    TextObject& added = builder.text(band, name, bounds, text);
    added.font.height = height;
    added.font.bold = bold;
    added.wordWrap = false;
    return added;
}

bool pacemakerMarks(TErgoStudy& study)
{
    const std::vector<RiskFactorData>& factors = study.getRiskFactors();
    // The size is tested first, so a list of 14 factors or fewer gives no marks instead of a read
    // past its end.
    return std::ssize(factors) > kPacemakerFactor && factors[kPacemakerFactor].state == RiskFactorData::YES;
}

QString lastPressure(TErgoStudy& study, double recordingTime, const ReportFormat& format)
{
    TErgoResultSet& results = *study.getResultSet();
    const TTrend& systolic = results.sysBpTrend();
    const TTrend& diastolic = results.diaBpTrend();
    // Both trends must hold a reading, as the last index of each is read below.
    if (systolic.getCount() == 0 || diastolic.getCount() == 0) return {};
    const int last = systolic.getCount() - 1;
    // The age is taken from the systolic time. With a last reading at 100 s, a print at 130 s
    // still shows it and one at 131 s leaves the text empty. Written as a negation, the test also
    // drops a time that is not a number.
    if (!(recordingTime - systolic.getTime(last) <= kPressureAgeSec)) return {};
    return format.printf("%i/%i mmHg", saturatingCast<int>(systolic.getValue(last)),
                         saturatingCast<int>(diastolic.getValue(diastolic.getCount() - 1)));
}

}  // namespace

std::unique_ptr<ReportDefinition> stripReportDefinition()
{
    // The page is the window's own, as is the automatic print's description on it: it speaks the program's
    // language through the windows' catalogue, not the stress and ECG reports' language.
    ReportBuilder builder("default");
    // The margins stand in the order left, top, right, bottom.
    ReportPage& page = builder.page("Page1", Paper::a4(), PageOrientation::Portrait, QMarginsF(15, 10, 5, 10));
    ReportBand& header = builder.band(page, BandKind::PageHeader, "Cabecera", 32);
    memo(builder, header, "Memo124", {6, 4, 140, 18}, REPORT_TEXT("[REPORT_NAME]"), 12, true);
    memo(builder, header, "Memo125", {218, 4, 492, 18},
         REPORT_TEXT("Estudio: [demo/patient/name] [demo/patient/surname]  -  [studyDateTime]"), 12, true)
        .alignment = TextAlignment::Right;
    builder.line(header, "Line66", {6, 24, 700, 0});
    // The page's own objects lie below the header, at their places on the page.
    ReportBand& body = builder.band(page, BandKind::Body, "Cuerpo", 946);
    memo(builder, body, "Memo130", {8, 28, 524, 18}, REPORT_TEXT("[currentDescription]"), 13, true);
    // Two right-aligned values share the left edge 612 and the width 100, one 13 units below the
    // other; growWidth is set for texts wider than that.
    for (const auto& [name, top, text] : {std::tuple{"Memo234", 20.0, REPORT_TEXT("[eventPasPad]")},
                                          {"Memo233", 33.0, REPORT_TEXT("[eventWorkLoad]")}}) {
        TextObject& value = memo(builder, body, name, {612, top, 100, 14}, text, 11, false);
        value.alignment = TextAlignment::Right;
        value.growWidth = true;
    }
    // Left without text: its name is what prepare() looks for, and its bounds are where the strip
    // view goes. Renaming it here alone would leave the page without a strip.
    TextObject& strip = memo(builder, body, "MemoCurrentStrip", {8, 52, 704, 892}, "", 16, true);
    strip.frame = ReportFrame::all();
    ReportBand& footer = builder.band(page, BandKind::PageFooter, "Pie", 48);
    memo(builder, footer, "Memo16", {6, 4, 144, 18}, REPORT_TEXT("25 mm/seg - 10 mm/mV"), 12, false);
    builder.line(footer, "Line68", {2, 24, 704, 0});
    TextObject& pageNumber = memo(builder, footer, "Memo128", {610, 28, 96, 18}, REPORT_TEXT("Hoja [PAGE#]"), 12, true);
    pageNumber.alignment = TextAlignment::Right;
    pageNumber.visible = false;
    memo(builder, footer, "Memo129", {6, 28, 180, 18}, REPORT_TEXT("Impreso: [DATE]"), 12, true);
    return builder.build();
}

// The study's own names are tried first, so a name known there never reaches the page's names
// below. An empty text means a known name with nothing to show; nullopt means the name is not
// known here.
std::optional<QString> reportGetValue(const QString& name, TErgoStudy& study, const StripPrint& moment,
                                      const StripWindowState& window, const ReportFormat& format)
{
    if (auto value = reportstudy::userValue(name, study)) return value;
    if (auto heading = reportstudy::headingValue(name, study)) return heading;
    if (name == "studyDateTime") {
        const std::optional<TDateTime> stamp = displayformat::parseStamp(study.getStudyDateTime());
        return stamp ? format.shortDate(*stamp) : QString();
    }
    if (name == "currentDescription") return QString::fromStdString(moment.description);
    if (name == "eventWorkLoad") {
        // A treadmill shows speed and incline, an ergometer the workload, each with one decimal:
        // speed 4 and incline 10 with the units "km/h" are formatted as 4.0 km/h - 10.0%. Any
        // other protocol type leaves the text empty.
        switch (study.getProtocol()->getType()) {
            case TErgoProtocol::TREADMILL:
                return format.printf("%3.1f %s - %3.1f%%", double(moment.eventSpeed), window.speedUnits.c_str(),
                                     double(moment.eventIncline));
            case TErgoProtocol::ERGOMETER:
                return format.printf("%3.1f %s", double(moment.eventWorkload), window.workloadUnits.c_str());
            default:
                return QString();
        }
    }
    if (name == "eventPasPad") return lastPressure(study, window.recordingTime, format);
    return std::nullopt;
}

StripReport::StripReport(TErgoStudy& study, TECGFilter& ecgFilter)
    : study_(study), ecgFilter_(ecgFilter), report_(stripReportDefinition())
{
    // The definition calls back through this pointer, so the report must stay at its address for
    // as long as the definition is used.
    report_->handler = this;
}

void StripReport::createStripView(const QString& memoName, const QString& className, const QString& viewName)
{
    // Null when the view cannot be placed; the duration then keeps its earlier value, 0 at the
    // start.
    ReportView* view = placeViewOver(*report_, memoName, className, viewName);
    if (!view) return;
    if (auto* strip = dynamic_cast<TfrxSignalView*>(view)) strip->showPacemakerMarks = pacemakerMarks(study_);
    // The width fixes the seconds, not the other way round: at 25 mm/s a strip 200 mm wide holds 8
    // s. reportBeforePrint() hands this duration to the view at each print.
    stripDuration_ = secondsAtPaperSpeed(view->bounds.width());
}

bool StripReport::hasStripView() const
{
    // Looks for the one name that prepare() gives its view; a view created under another name does
    // not count.
    return report_->find("currentStripGraphic") != nullptr;
}

PreparedReport StripReport::prepare(const StripPrint& moment, const StripWindowState& window)
{
    // The view stays in the definition, so later prints reuse it and only its contents are set
    // anew.
    if (!hasStripView()) createStripView("MemoCurrentStrip", "TfrxSignalView", "currentStripGraphic");
    // Borrowed for the run only: the caller's moment and window need not outlive this call, and
    // the pointers must be set before run(), which asks for the values.
    moment_ = &moment;
    window_ = &window;
    ReportPreparation preparation(*report_, applicationTranslator(), format_, localClock());
    preparation.run();
    moment_ = nullptr;
    window_ = nullptr;
    return preparation.result();
}

std::optional<QString> StripReport::getValue(const QString& name)
{
    // moment_ and window_ are set and cleared together, so testing one covers both.
    if (!moment_) return std::nullopt;
    return reportGetValue(name, study_, *moment_, *window_, format_);
}

void StripReport::reportBeforePrint(ReportObject& object)
{
    Traza::instancia()->imprimir(0, "Click fsession.report");
    auto* strip = dynamic_cast<TfrxSignalView*>(&object);
    // Any object but the strip view passes untouched, and so does the strip itself when no print
    // is being prepared.
    if (!strip || object.name != "currentStripGraphic" || !moment_) return;
    strip->setDuration(stripDuration_);
    strip->setStartTime(moment_->stripStart);
    strip->setTimeOrigin(0);
    // Read again at each print, as the risk factors may have changed since the view was created.
    strip->showPacemakerMarks = pacemakerMarks(study_);
    // One entry for each channel, in channel order, so that entry i tells whether lead i is
    // printed.
    std::vector<std::uint8_t> leadMask;
    const TErgoReportData* options = study_.getReportData();
    for (int i = 0; i < window_->channelCount; ++i) {
        // Channel 0 is looked up as "printLead(0)". A study without report data, a missing option
        // or any value but "true", in whatever case, leaves the lead out.
        const char* option =
            options ? options->getOption(QString("printLead(%1)").arg(i).toUtf8().constData()) : nullptr;
        leadMask.push_back(option && QString(option).compare("true", Qt::CaseInsensitive) == 0);
    }
    // The filter takes this print's switches before its output signal is handed on.
    ecgFilter_.configure(window_->lineNotch, window_->lowPass, window_->baseline);
    // The strip gets the filtered signal and the study's own one side by side, with the beats,
    // their classes and the pacemaker pulses.
    strip->setSignal(ecgFilter_.getOutputSignal(), study_.getSignal(), study_.getBeatList(),
                     study_.getBeatClassification(), &study_.getResultSet()->pacemakerPulses(), leadMask);
}
