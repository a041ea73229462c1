#pragma once
// The holder of the resting-ECG report of an "ECG"-protocol study: owns the
// definition it prepares and the report translator, averages the lead-0
// intervals of the recording's last 20 seconds, answers the report's
// variables and fills its pictures, conclusions and ECG strips. A plain
// class, shaped as the stress-test report's holder: the report pane calls
// setStudy, shows or hides the card (page 2) and prepares activeReport();
// progress and warnings go to the pane through IReportProgress.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Translator.h"
#include "reports/layer/ReportDefinition.h"
#include "reports/layer/ReportFormat.h"
#include "reports/layer/ReportHandler.h"
#include "study/DisplayFilterTypes.h"

class IReportProgress;
class TBeatList;
class TECGFilter;
class TErgoDatabase;
class TErgoStudy;
class TfrxEcgView;

// Sums and counts of the averaged lead-0 intervals, in seconds (the ST slope in counts per second).
struct EcgIntervalSums {
    double pr = 0, qrs = 0, qt = 0, qtc = 0, stSlope = 0;
    int prCount = 0, qrsCount = 0, qtCount = 0, qtcCount = 0, stSlopeCount = 0;
};

// The valid beats from the one at `startSeconds` (or the first after it) while their time is below
// start + length. QTc = QT / √RR; a beat whose RR is not above 0 counts for the QT mean only.
EcgIntervalSums averageIntervals(const TBeatList& beats, double lengthSeconds, double startSeconds);

class TFormEcgReport : public ReportHandler {
public:
    // The report's catalogues ("ErgoReport") are looked up in catalogueFolder.
    explicit TFormEcgReport(TErgoDatabase& database, IReportProgress* progress = nullptr,
                            const std::string& catalogueFolder = Translator::defaultCatalogueFolder());
    ~TFormEcgReport() override;
    TFormEcgReport(const TFormEcgReport&) = delete;
    TFormEcgReport& operator=(const TFormEcgReport&) = delete;

    ReportDefinition& activeReport() { return *activeReport_; }
    const Translator& reportTranslator() const { return reportTranslator_; }
    // Its dates in the form of that language.
    const ReportFormat& reportFormat() const { return format_; }

    // Readies the report of the study; call it before every preparation. A definition object
    // missing is a programming error and throws Exception.
    void setStudy(TErgoStudy& study);
    // The card (page 2) prints only when asked, after setStudy.
    void setCardPrinted(bool printed);

    const EcgIntervalSums& intervals() const { return sums_; }
    // The main strip's seconds, from its width at 25 mm/s in each of its two columns.
    double stripDuration() const { return stripDuration_; }
    const std::array<std::uint8_t, 16>& leadMask() const { return leadMask_; }
    int rhythmIndex() const { return rhythmIndex_; }
    // The warnings of the last preparation, each once.
    const std::set<QString>& warnings() const { return warnings_; }

    std::optional<QString> getValue(const QString& name) override;
    void beforePrint(ReportObject& object) override;
    void progressStart(int value) override;
    void progress(int pagesDone) override;
    void progressStop() override;

private:
    void readReportOptions();
    void layoutReport();
    void replacePlaceholder(const QString& placeholder, const QString& objectName);
    // A display filter chain over the study's signal and beats with the settings' filter types.
    std::unique_ptr<TECGFilter> createEcgFilter() const;
    void fillStrip(TfrxEcgView& view, double seconds, double start, const std::vector<std::uint8_t>& mask);
    bool pacemaker() const;
    void warn(const std::optional<QString>& text);

    // A user's override of the variable in its "%s" form, numbers with the user's decimal separator.
    std::optional<QString> userData(const QString& name, const QString& form) const;
    QString intervalValue(const QString& name) const;
    QString pressureValue(const QString& name) const;
    QString filterText() const;

    TErgoDatabase& database_;
    IReportProgress* progress_;
    std::unique_ptr<ReportDefinition> activeReport_;
    Translator reportTranslator_;
    ReportFormat format_;

    TErgoStudy* study_ = nullptr;
    EcgIntervalSums sums_;
    double stripDuration_ = 0;
    double rhythmDuration_ = 0;
    double rhythmStartTime_ = 0;
    std::array<std::uint8_t, 16> leadMask_{};
    int rhythmIndex_ = 0;
    bool filterLineNotch_ = false, filterLowPass_ = false, filterBaseline_ = false;
    DisplayFilterTypes filterTypes_;
    double ecgStripStartTime_ = 0;
    std::set<QString> warnings_;
};
