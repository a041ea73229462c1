#pragma once
// The holder of the stress-test report: owns the definition it prepares
// (thirteen leads with "show/CM5", else twelve, chosen once when made), the
// report translator and the display filter chain of the event strips, and
// before every preparation adapts the definition to the study's report
// options: which bands and pages print, which placeholders become graphic
// objects, how tall the event strips are. A plain class: its progress and
// warnings go to the report pane through IReportProgress.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <string_view>
#include "platform/Translator.h"

#include "reports/layer/ReportDefinition.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportHandler.h"
#include "reports/stress/StressReportOptions.h"
#include "reports/stress/StressReportRows.h"
#include "study/DisplayFilterTypes.h"

class IReportProgress;
class TECGFilter;
class TErgoEvent;
class StripView;
class TfrxEcgView;
class TfrxFullDisclosureView;
class TfrxSignalView;
class TfrxSingleBeatView;
class TfrxTrendView;
class TErgoDatabase;
class TErgoStudy;
class TSignal;

class TFormErgoReport : public ReportHandler {
public:
    // The report's catalogues ("ErgoReport") are looked up in catalogueFolder.
    explicit TFormErgoReport(TErgoDatabase& database, IReportProgress* progress = nullptr,
                             const std::string& catalogueFolder = Translator::defaultCatalogueFolder());
    ~TFormErgoReport() override;
    TFormErgoReport(const TFormErgoReport&) = delete;
    TFormErgoReport& operator=(const TFormErgoReport&) = delete;

    ReportDefinition& activeReport() { return *activeReport_; }
    bool showCM5() const { return showCM5_; }
    // The definitions' texts are translated with it, in the language of "language/report".
    const Translator& reportTranslator() const { return reportTranslator_; }
    // Its dates in the form of that language.
    const ReportFormat& reportFormat() const { return format_; }

    // Readies the report of the study; call it before every preparation. Throws Exception with the
    // filter's or the protocol's text when the study cannot be shown; a definition object missing
    // is a programming error and throws too.
    void setStudy(TErgoStudy& study);
    // The event strips' gain in mm/mV as the study's ECG pane shows it (10 when it has none).
    void setEventStripAmplitude(double mmPerMv) { eventStripGain_ = mmPerMv; }

    const StressReportOptions& options() const { return options_; }
    TSignal* filteredSignal() const { return filteredSignal_; }
    const std::string& speedUnits() const { return speedUnits_; }
    const std::string& inclineUnits() const { return inclineUnits_; }
    const std::string& workloadUnits() const { return workloadUnits_; }
    const std::string& lineNotchType() const { return filterTypes_.lineNotch(); }
    const std::string& lowPassType() const { return filterTypes_.lowPass(); }
    // The share of page 6 one event strip takes, in percent.
    double eventBandShare() const { return eventBandShare_; }
    // Where the data sets stand while the report is prepared.
    const StressReportRows& rows() const { return rows_; }
    // The warnings of the last preparation, each once.
    const std::set<QString>& warnings() const { return warnings_; }

    std::optional<QString> getValue(const QString& name) override;
    void beforePrint(ReportObject& object) override;
    void progressStart(int value) override;
    void progress(int pagesDone) override;
    void progressStop() override;

private:
    // Values and rows (FormErgoReportValues.cpp).
    void bindDataSets();
    void nextStage();
    int printedLeadCount() const;
    int eventCount() const;
    int nextMarkedEvent(int after) const;
    void firstEventStrip();
    void nextEventStrip();
    TErgoEvent* currentEvent() const;
    double resultValue(const char* name) const;
    // The per-stage result's value of the stage; 0 outside its stored values.
    double perStage(const std::string& name, int stage) const;
    // The value formatted, or "-" when it is not above 0.
    QString positive(double value, std::string_view pattern) const;
    QString stageName() const;
    QString stageParameter(const char* parameter, const std::string& units, int type, int stage) const;
    QString eventWorkLoad(const TErgoEvent& event) const;
    QString eventPasPad(const TErgoEvent& event) const;
    QString riskFactorLines(int column) const;
    // The three display filters' states as the report names them.
    QString filtersText(bool lineNotch, bool lowPass, bool baseline) const;
    QString channelName(int channel) const;

    // Graphics (FormErgoReportGraphics.cpp). The strips and the full-disclosure page leave their samples
    // to the preparation, which reads them a lead or a row per step.
    void warn(const std::optional<QString>& text);
    void fillTrend(TfrxTrendView& view, int scale, int lead);
    double recordingDays() const;
    void fillBeat(TfrxSingleBeatView& view);
    // The current event, or null after clearing the strip when it has nothing to show; the strip is
    // hidden when there is no event.
    const TErgoEvent* stripEvent(StripView& view) const;
    void setStripSignal(StripView& view, const std::vector<std::uint8_t>& leadMask);
    void fillEventStrip(TfrxSignalView& view);
    void fillReferenceStrip(TfrxEcgView& view);
    int rhythmLead() const;
    void fillFullDisclosure(TfrxFullDisclosureView& view);

    void layoutReport();
    void layOutEventStrips();
    // Puts a graphic object of the class over the placeholder, once: a second call finds it made.
    void replacePlaceholder(const QString& placeholder, const QString& className, const QString& objectName);
    void show(const QString& name, bool visible);
    template <typename T>
    T& object(const QString& name);
    bool pacemaker() const;

    TErgoDatabase& database_;
    IReportProgress* progress_;
    bool showCM5_ = false;
    std::unique_ptr<ReportDefinition> activeReport_;
    Translator reportTranslator_;

    TErgoStudy* study_ = nullptr;
    std::string speedUnits_, inclineUnits_, workloadUnits_;
    DisplayFilterTypes filterTypes_;
    StressReportOptions options_;
    double eventBandShare_ = 100;
    double eventStripGain_ = 10;
    std::unique_ptr<TECGFilter> filter_;
    TSignal* filteredSignal_ = nullptr;

    ReportFormat format_;
    std::set<QString> warnings_;
    StressReportRows rows_;
    std::unique_ptr<RowWalk> dataSummary_, dataStageTable_, dataLeadTable_, dataEventStrips_,
        dataFullDisclosureSegments_;
};
