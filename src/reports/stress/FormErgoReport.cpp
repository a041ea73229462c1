/*
 * Prepares the stress test report for a study. The constructor builds the definition once and
 * makes this object its handler; setStudy then reads units, options, filters and language, and
 * layoutReport fits the definition to the options. Placeholders are covered by graphic views the
 * first time they are needed, and the views stay in the definition for later studies, so layout
 * steps must work both with and without them. The progress methods pass the preparation's state to
 * an optional listener and hold its warnings until the end.
 */
#include "reports/stress/FormErgoReport.h"

#include <QLocale>
#include <cmath>

#include "platform/Exception.h"
#include "platform/qt/InterfaceLanguage.h"
#include "reports/layer/ReportLanguage.h"
#include "reports/layer/ReportViewRegistry.h"
#include "reports/layer/ShapeObject.h"
#include "reports/layer/TextObject.h"
#include "reports/stress/ReportProgress.h"
#include "reports/stress/StressReportDefinition.h"
#include "reports/views/EcgView.h"
#include "reports/views/FullDisclosureView.h"
#include "reports/views/SignalView.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/filters/ECGFilter.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"

namespace {

// The event band's height comes from page 6 with its margins weighted by this factor and 120 units for
// the band's texts and reference strip, as the strips have always been laid out.
constexpr double kMarginFactor = 2.79255;
// Index into the study's risk factor list, so pacemaker() needs at least 15 entries before it
// reads this one.
constexpr int kPacemakerFactor = 14;

}  // namespace

// The CM5 flag is read before the definition is built, because buildStressReport depends on it;
// layoutReport uses the same value for its number of leads.
TFormErgoReport::TFormErgoReport(TErgoDatabase& database, IReportProgress* progress, const std::string& catalogueFolder)
    : database_(database),
      progress_(progress),
      showCM5_(database.readConfigFlag("show/CM5")),
      activeReport_(buildStressReport(showCM5_)),
      reportTranslator_(catalogueFolder)
{
    activeReport_->handler = this;
    bindDataSets();
}

TFormErgoReport::~TFormErgoReport() = default;

// Finds an object that the layout cannot do without: a wrong name or type throws instead of
// returning null.
template <typename T>
T& TFormErgoReport::object(const QString& name)
{
    T* found = activeReport_->findAs<T>(name);
    if (!found) throw Exception("El informe no tiene el objeto " + name.toStdString());
    return *found;
}

void TFormErgoReport::show(const QString& name, bool visible)
{
    object<ReportComponent>(name).visible = visible;
}

bool TFormErgoReport::pacemaker() const
{
    // A study's list may be shorter than the reference table: then it states no pacemaker.
    const auto& factors = study_->getRiskFactors();
    return static_cast<int>(factors.size()) > kPacemakerFactor &&
           factors[kPacemakerFactor].state == RiskFactorData::YES;
}

// Has to run before the layout methods and pacemaker(), which read study_. The study is kept by
// pointer and must outlive its use here.
void TFormErgoReport::setStudy(TErgoStudy& study)
{
    study_ = &study;
    speedUnits_ = database_.readConfig("workingUnits/treadmillSpeed");
    inclineUnits_ = database_.readConfig("workingUnits/treadmillIncline");
    workloadUnits_ = database_.readConfig("workingUnits/ergometerWorkload");
    filterTypes_ = DisplayFilterTypes(database_, study.getProtocol()->getType());

    // A study may have no signal: the options are then read for 0 channels and duration 0, and no
    // filter chain is made. Without stored report data the default options apply.
    TSignal* signal = study.getSignal();
    const int channels = signal ? signal->getChannelCount() : 0;
    options_ = study.getReportData()
                   ? readReportOptions(*study.getReportData(), channels, signal ? signal->getDuration() : 0)
                   : StressReportOptions{};
    layoutReport();

    // The filtered signal comes from the filter chain, so the pointer is cleared before the old
    // chain is released.
    filteredSignal_ = nullptr;
    filter_.reset();
    if (signal) {
        filter_ = filterTypes_.recordedChain(signal, study.getBeatList());
        filter_->configure(options_.filterLineNotch, options_.filterLowPass, options_.filterBaseline);
        filteredSignal_ = filter_->getOutputSignal();
    }

    const std::string language = database_.readConfig("language/report");
    // With no report language configured, the texts follow the interface language found for the
    // system locale.
    reportTranslator_.setLanguage(language.empty() ? userInterfaceLanguage(QLocale::system()) : language);
    format_ = ReportFormat(reportLocale(language));
}

void TFormErgoReport::replacePlaceholder(const QString& placeholder, const QString& className,
                                         const QString& objectName)
{
    // Covers the placeholder only once. A second call would add another view of the same name and
    // grow the placeholder by a further unit on each side.
    if (activeReport_->find(objectName)) return;
    ReportView* view = placeViewOver(*activeReport_, placeholder, className, objectName);
    if (!view) throw Exception("El informe no tiene el objeto " + placeholder.toStdString());
    const bool marks = pacemaker();
    // Only these three view classes have the marks; for any other the casts give null and nothing
    // is set.
    if (auto* page = dynamic_cast<TfrxFullDisclosureView*>(view)) page->showPacemakerMarks = marks;
    if (auto* strip = dynamic_cast<TfrxSignalView*>(view)) strip->showPacemakerMarks = marks;
    if (auto* strip = dynamic_cast<TfrxEcgView*>(view)) strip->showPacemakerMarks = marks;
}

void TFormErgoReport::layoutReport()
{
    const StressReportOptions& o = options_;
    const int protocolType = study_->getProtocol()->getType();
    for (const char* kind : {"Generic", "Treadmill", "Ergometer"}) {
        // Protocol type 0 shows the treadmill table, 1 the ergometer table and 3 the generic one;
        // with any other type all three stay hidden. Comparing with a std::string compares the
        // characters and not the pointers.
        const bool shown = o.printProtocolTable && ((protocolType == 0 && kind == std::string("Treadmill")) ||
                                                    (protocolType == 1 && kind == std::string("Ergometer")) ||
                                                    (protocolType == 3 && kind == std::string("Generic")));
        show(QString("bandStageTable%1Header").arg(kind), shown);
        show(QString("bandStageTable%1Detail").arg(kind), shown);
    }
    show("bandSTTableHeader", o.printSTLevelTable);
    show("bandSTTableDetail", o.printSTLevelTable);
    show("bandSTSlopeTableHeader", o.printSTSlopeTable);
    show("bandSTSlopeTableDetail", o.printSTSlopeTable);

    if (o.printProtocolGraphic) {
        replacePlaceholder("memoBPMTrend", "TfrxTrendView", "BPMTrendGraphic");
        replacePlaceholder("memoBPTrend", "TfrxMinMaxTrendView", "BPTrendGraphic");
        replacePlaceholder("memoMETSTrend", "TfrxTrendView", "METSTrendGraphic");
        replacePlaceholder("memoDPTrend", "TfrxTrendView", "DPTrendGraphic");
    }
    // Set on every layout, in both directions: a trend view placed for an earlier study is hidden
    // with its band when the option is now off.
    show("bandGraphics", o.printProtocolGraphic);
    // CM5 adds a thirteenth lead, so the placeholders run from 0 to 12 instead of 0 to 11.
    const int leads = showCM5_ ? 13 : 12;
    for (int i = 0; i < leads; ++i) {
        if (o.printSTLevelGraphic)
            replacePlaceholder(QString("MemoSTTrend%1").arg(i), "TfrxTrendView", QString("STTrendGraphic%1").arg(i));
        if (o.printSTSlopeGraphic)
            replacePlaceholder(QString("MemoSTSlopeTrend%1").arg(i), "TfrxTrendView",
                               QString("STSlopeTrendGraphic%1").arg(i));
    }
    if (o.printAveragedBeats) replacePlaceholder("memoBeatAverage", "TfrxSingleBeatView", "BeatAverageGraphic");
    layOutEventStrips();
    if (o.printFullDisclosure)
        replacePlaceholder("MemoFullDisclosure", "TfrxFullDisclosureView", "FullDisclosureGraphic");

    // The numbers must match the pages of the definition. Page 2 holds several tables and the
    // protocol graphics and shows if one of them is wanted; pages 1 and 6 show with any options.
    activeReport_->page(7)->visible = o.printFullDisclosure;
    activeReport_->page(5)->visible = o.printAveragedBeats;
    activeReport_->page(4)->visible = o.printSTSlopeGraphic;
    activeReport_->page(3)->visible = o.printSTLevelGraphic;
    activeReport_->page(2)->visible =
        o.printProtocolTable || o.printSTLevelTable || o.printSTSlopeTable || o.printProtocolGraphic;
    activeReport_->page(1)->visible = true;
    activeReport_->page(6)->visible = true;
}

void TFormErgoReport::layOutEventStrips()
{
    // One strip takes the page's share of its leads' rows: all leads a page, half of them half a page.
    const TSignal* signal = study_->getSignal();
    const int m = signal ? signal->getChannelCount() : 0;
    // Integer division: of 12 leads, 12 selected give 100, 6 give 50, and 5 also give 50 because
    // 12 / 5 is 2. The lower bound of 1 keeps the share at 100 or less.
    const int n = options_.selectedLeads(m);
    // With no lead selected (a report file from another workstation) the strips print without traces.
    double share = n > 0 ? 100.0 / std::max(1, m / n) : 100;
    if (options_.printTwoColumns) share /= 2;
    // No strip gets less than a third of the page: 3 of 12 leads would give 25 and are raised to
    // 33.33, as are 6 of 12 in two columns.
    if (share < 33.33) share = 33.33;
    eventBandShare_ = share;

    const ReportPage& page = *activeReport_->page(6);
    const double pageHeight = page.paperSizeMm().height() * kUnitsPerMm;
    ReportBand& band = object<ReportBand>("DatosMaestros5");
    // The margins are in millimetres and go in through the factor. On a page 1122 units high with
    // margins of 20 mm together, 1122 - 55.85 - 120 leaves 946.15, and a share of 50 makes the
    // band about 473 high.
    band.height = (pageHeight - (page.marginsMm.top() + page.marginsMm.bottom()) * kMarginFactor - 120) * share / 100;

    // A placeholder that a graphic object covers has grown by a unit on every side: the object keeps
    // the placeholder's first bounds and both follow a new height.
    const double stripHeight = band.height - 80;
    auto& strip = object<TextObject>("memoEventStrip");
    ReportObject* stripView = activeReport_->findAs<ReportObject>("EventStripGraphic");
    // Once covered, the placeholder's top lies a unit above the view's; the view's top is used so
    // that repeated layouts do not shift the strip.
    const double top = stripView ? stripView->bounds.top() : strip.bounds.top();
    if (stripView) {
        stripView->bounds.setHeight(stripHeight);
        // Two units more than the view: one above and one below.
        strip.bounds.setHeight(stripHeight + 2);
    } else {
        strip.bounds.setHeight(stripHeight);
    }
    // The bottom of the strip in whole units, from which the reference strip and the shape are
    // placed. With top 40 and height 393.07 it is 433: the reference view goes to 435, its grown
    // placeholder to 434 and the shape to 436.
    const int b = static_cast<int>(std::trunc(top + stripHeight));
    auto& reference = object<TextObject>("memoReferenceStrip");
    if (ReportObject* referenceView = activeReport_->findAs<ReportObject>("ReferenceStripGraphic")) {
        referenceView->bounds.moveTop(b + 2);
        reference.bounds.moveTop(b + 1);
    } else {
        reference.bounds.moveTop(b + 2);
    }
    object<ShapeObject>("shape1").bounds.moveTop(b + 3);
    // Comes after the heights and positions are set, since a new view copies its placeholder's
    // bounds. On later layouts both calls return at once and the branches above have already moved
    // the views.
    replacePlaceholder("memoEventStrip", "TfrxSignalView", "EventStripGraphic");
    replacePlaceholder("memoReferenceStrip", "TfrxEcgView", "ReferenceStripGraphic");
}

void TFormErgoReport::progressStart(int value)
{
    // Warnings belong to one preparation, so those of the previous one are dropped even when
    // nobody listens.
    warnings_.clear();
    if (progress_) progress_->progressStart(value + 1);
}

void TFormErgoReport::progress(int pagesDone)
{
    if (progress_) progress_->progressPage(pagesDone);
}

void TFormErgoReport::progressStop()
{
    if (!progress_) return;
    // The listener is told of the end before it gets the warnings. Without a listener they are
    // kept until the next start.
    progress_->progressStop();
    // Told once the preparation is over, each text once.
    for (const QString& warning : warnings_)
        progress_->warning(warning);
}
