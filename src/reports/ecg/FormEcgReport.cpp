/*
 * Supplies the data of the resting-ECG report and answers the report layer's callbacks while it is
 * prepared. setStudy has to come first: it keeps a pointer to the study, reads the options, puts
 * the ECG views in place and works out the interval sums and strip times that later calls share.
 * During the preparation beforePrint fills pictures, conclusions and strips by object name, and
 * getValue turns variable names into finished, translated text. For intervals and pressures a
 * value typed by the user goes before the measured one. Warnings gather in a set that
 * progressStart empties and progressStop hands over.
 */
#include "reports/ecg/FormEcgReport.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "classification/classes/RawFileBeatClassification.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/qt/InterfaceLanguage.h"
#include "reports/common/ReportStudyValues.h"
#include "reports/ecg/EcgReportDefinition.h"
#include "reports/layer/ReportLanguage.h"
#include "reports/layer/ReportViewRegistry.h"
#include "reports/layer/RichTextObject.h"
#include "reports/stress/ReportProgress.h"
#include "reports/stress/StressReportOptions.h"
#include "reports/views/EcgView.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/filters/ECGFilter.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/ValueArray.h"

namespace {

// Index into the study's risk factor list, read by pacemaker().
constexpr int kPacemakerFactor = 14;
// Index into the 16-entry lead masks; the card's strip leaves this lead out.
constexpr int kCM5 = 12;
constexpr double kIntervalWindow = 20;  // s

// The strips' widths in millimetres per second of ECG: the main strip's two columns and the card's
// each run at 25 mm/s, the rhythm strip shows four times the main strip's time.
constexpr double kMainStripSpeed = 50;
constexpr double kRhythmStripSpeed = 12.5;
constexpr double kCardStripSpeed = 30;

// The rhythm strip's start: centred on the main strip, but kept within the recording, so that none of it is
// drawn flat where nothing was recorded (which would read as an asystole).
double rhythmStart(double mainStart, double mainSeconds, double rhythmSeconds, double recordedSeconds)
{
    // With a main strip of 5 s starting at 10 s and a rhythm strip of 20 s, this gives 10 - 15 / 2
    // = 2.5 s.
    const double centred = mainStart - (rhythmSeconds - mainSeconds) / 2;
    // The order of the two limits matters: a recording shorter than the rhythm strip makes the
    // upper limit negative, and the outer max then still gives 0. In a 60 s recording a centred
    // start of 42.5 s is pulled back to 40 s.
    return std::max(0.0, std::min(centred, recordedSeconds - rhythmSeconds));
}

}  // namespace

// Leaves the sums undivided, each with its own count, because a beat can have some of the values
// and lack others; intervalValue does the division. The counts stay 0 when no beat is found at or
// after the start.
EcgIntervalSums averageIntervals(const TBeatList& beats, double lengthSeconds, double startSeconds)
{
    EcgIntervalSums s;
    TBeat beat;
    if (!beats.findBeatAt(startSeconds, beat) && !beats.findNextBeat(startSeconds, beat)) return s;
    const double end = startSeconds + lengthSeconds;
    // The continue below jumps to the loop's condition, which fetches the next beat, so skipping
    // an invalid beat still moves on.
    do {
        // The end is exclusive: a beat exactly at start + length is left out.
        if (beat.getTime() >= end) break;
        if (!beat.isValid()) continue;
        // A missing lead-0 value changes neither sum nor count. The result tells the caller
        // whether the beat had one, which decides below if a QTc can be worked out at all.
        const auto add = [&beat](int column, double& sum, int& count) {
            if (!beat.hasLeadValue(0, column)) return false;
            sum += beat.getLeadValue(0, column);
            ++count;
            return true;
        };
        add(TBeat::prColumn, s.pr, s.prCount);
        add(TBeat::qrsWidthColumn, s.qrs, s.qrsCount);
        add(TBeat::stSlopeColumn, s.stSlope, s.stSlopeCount);
        if (add(TBeat::qtColumn, s.qt, s.qtCount)) {
            // A beat without a positive RR has no corrected QT: counting it as 0 would lower the mean.
            const double rr = beat.getBeatValue(TBeat::rrValue);
            if (rr > 0) {
                // A QT of 0.36 s at an RR of 0.81 s gives 0.36 / 0.9 = 0.4 s. Each beat is
                // corrected with its own RR before averaging, so the printed QTc isn't the mean QT
                // corrected by a mean RR.
                s.qtc += beat.getLeadValue(0, TBeat::qtColumn) / std::sqrt(rr);
                ++s.qtcCount;
            }
        }
    } while (beats.getNextBeat(beat.getId(), beat));
    return s;
}

TFormEcgReport::TFormEcgReport(TErgoDatabase& database, IReportProgress* progress, const std::string& catalogueFolder)
    : database_(database), progress_(progress), activeReport_(buildEcgReport()), reportTranslator_(catalogueFolder)
{
    // The definition calls back into this object, whose address must therefore stay the same; the
    // deleted copy operations in the header help to keep that so.
    activeReport_->handler = this;
    setCardPrinted(false);
}

TFormEcgReport::~TFormEcgReport() = default;

void TFormEcgReport::setStudy(TErgoStudy& study)
{
    // Set before the helpers below, which read the study through this pointer. The study must
    // outlive the preparation, since getValue and beforePrint use it too.
    study_ = &study;
    filterTypes_ = DisplayFilterTypes(database_, study.getProtocol()->getType());
    // The options come before the strip times further down, which need ecgStripStartTime_, and
    // layoutReport comes before the lookups of the graphic objects it creates.
    readReportOptions();
    layoutReport();

    // Cleared first, so that a study without a signal or beats shows dashes and not the intervals
    // of the study before it.
    sums_ = {};
    if (const TSignal* signal = study.getSignal(); signal && study.getBeatList()) {
        const double d = signal->getDuration();
        // A 60 s recording is averaged from 40 s to 60 s; one of 12 s is averaged whole, from 0.
        const double length = std::min(kIntervalWindow, d);
        sums_ = averageIntervals(*study.getBeatList(), length, d - length);
    }
    // Set here, so that the rhythm strip never depends on which strip prints first; its shade, which prints
    // before it, marks where the main strip lies on it.
    stripDuration_ =
        secondsAtPaperSpeed(activeReport_->findAs<ReportObject>("EcgStripGraphic")->bounds.width(), kMainStripSpeed);
    const QRectF reference = activeReport_->findAs<ReportObject>("EcgReferenceGraphic")->bounds;
    rhythmDuration_ = secondsAtPaperSpeed(reference.width(), kRhythmStripSpeed);
    const TSignal* signal = study.getSignal();
    // Without a signal the recorded length is 0, which makes the rhythm strip start at 0.
    rhythmStartTime_ =
        rhythmStart(ecgStripStartTime_, stripDuration_, rhythmDuration_, signal ? signal->getDuration() : 0);
    // A main strip past the recording's end leaves the shade at the rhythm strip's end.
    QRectF& shade = activeReport_->findAs<ReportObject>("Shape1")->bounds;
    // Maps seconds to report units along the rhythm strip: a main strip starting 5 s into a 20 s
    // rhythm strip 200 units wide puts the shade 5 / 20 * 200 = 50 units from its left edge.
    // moveLeft keeps the shade's width.
    shade.moveLeft(
        std::min(reference.left() + (ecgStripStartTime_ - rhythmStartTime_) / rhythmDuration_ * reference.width(),
                 reference.right() - shade.width()));

    // With no report language configured the texts follow the interface language, while the number
    // format is made from the configured value as read, even when empty.
    const std::string language = database_.readConfig("language/report");
    reportTranslator_.setLanguage(language.empty() ? userInterfaceLanguage(QLocale::system()) : language);
    format_ = ReportFormat(reportLocale(language));
}

void TFormEcgReport::setCardPrinted(bool printed)
{
    // Only the page's visibility changes here, and setStudy doesn't touch it, so the choice holds
    // until the next call.
    activeReport_->page(2)->visible = printed;
}

void TFormEcgReport::readReportOptions()
{
    const TSignal* signal = study_->getSignal();
    const int channels = signal ? signal->getChannelCount() : 0;
    const TErgoReportData* data = study_->getReportData();
    // The leading :: is needed: inside this method the plain name means the member function, which
    // hides the free one. Without report data the default options apply.
    const StressReportOptions options = data ? ::readReportOptions(*data, channels, 0) : StressReportOptions{};
    leadMask_ = options.leadMask;
    filterLineNotch_ = options.filterLineNotch;
    filterLowPass_ = options.filterLowPass;
    filterBaseline_ = options.filterBaseline;
    rhythmIndex_ = rhythmLeadOf(data, channels);
    const char* start = data ? data->getOption("ecgStripStartTime") : nullptr;
    // A missing option or a text that isn't a number makes the main strip start at 0, the
    // beginning of the recording.
    ecgStripStartTime_ = numbertext::readDecimal(start ? start : "").value_or(0);
}

bool TFormEcgReport::pacemaker() const
{
    // A study's list may be shorter than the reference table: then it states no pacemaker.
    const auto& factors = study_->getRiskFactors();
    // Index 14 needs a list of at least 15 entries. A factor in a state other than YES counts as
    // no pacemaker.
    return static_cast<int>(factors.size()) > kPacemakerFactor &&
           factors[kPacemakerFactor].state == RiskFactorData::YES;
}

void TFormEcgReport::replacePlaceholder(const QString& placeholder, const QString& objectName)
{
    if (activeReport_->find(objectName)) return;
    // A null result and a view of another class both end in the exception below, so the later
    // casts by object name can rely on the type.
    auto* view = dynamic_cast<TfrxEcgView*>(placeViewOver(*activeReport_, placeholder, "TfrxEcgView", objectName));
    if (!view) throw Exception("El informe no tiene el objeto " + placeholder.toStdString());
    view->showPacemakerMarks = pacemaker();
}

void TFormEcgReport::layoutReport()
{
    // setStudy and beforePrint look the views up by these new names, so a rename has to be made
    // there as well.
    replacePlaceholder("memoEcgStrip", "EcgStripGraphic");
    replacePlaceholder("memoEcgReference", "EcgReferenceGraphic");
    replacePlaceholder("memoEcgCard", "EcgCardGraphic");
}

std::unique_ptr<TECGFilter> TFormEcgReport::createEcgFilter() const
{
    // The filter types and the three switches come from setStudy. filterText prints the same
    // switches, so the text on the page agrees with the chain built here.
    auto filter = filterTypes_.recordedChain(study_->getSignal(), study_->getBeatList());
    filter->configure(filterLineNotch_, filterLowPass_, filterBaseline_);
    return filter;
}

// Shared by the three strips; the caller sets the columns, grid and calibration, and this sets the
// time range and the data.
void TFormEcgReport::fillStrip(TfrxEcgView& view, double seconds, double start, const std::vector<std::uint8_t>& mask)
{
    view.setDuration(seconds);
    view.setStartTime(start);
    view.setTimeOrigin(0);
    view.setShowTimeStamps(false);
    TSignal* signal = study_->getSignal();
    if (!signal) {
        // Without a signal the view is emptied, so that it doesn't keep the trace of an earlier
        // study.
        view.clearData();
        return;
    }
    // The chain lives for this strip only: the strip keeps its own copy of the samples.
    const std::unique_ptr<TECGFilter> filter = createEcgFilter();
    // The view receives the filtered samples together with the recording itself, the beats and the
    // pacemaker pulses. A study with a signal must also have a result set, which is read here
    // without a check.
    view.setSignal(filter->getOutputSignal(), signal, study_->getBeatList(), study_->getBeatClassification(),
                   &study_->getResultSet()->pacemakerPulses(), mask);
}

void TFormEcgReport::warn(const std::optional<QString>& text)
{
    // The set keeps one copy of equal texts, so the page's logo and the card's logo failing for
    // the same reason give one warning.
    if (text) warnings_.insert(*text);
}

void TFormEcgReport::beforePrint(ReportObject& object)
{
    // The object's name alone selects the branch, and the static casts below trust it: an object
    // with one of these names must be of the matching class. Objects with other names stay as they
    // are.
    const QString& name = object.name;
    if (name == "PictureLogo" || name == "CardLogo") {
        warn(reportstudy::fillLogo(object, database_));
    } else if (name == "PictureSign") {
        warn(reportstudy::fillSignature(object, database_));
    } else if (name == "RichTextConclusion" || name == "CardTextConclusion") {
        reportstudy::fillConclusion(static_cast<RichTextObject&>(object), *study_);
    } else if (name == "EcgStripGraphic") {
        auto& view = static_cast<TfrxEcgView&>(object);
        view.saturationNote = reportText(reportTranslator_, "Presencia de señal saturada");
        view.setSingleColumn(false);
        fillStrip(view, stripDuration_, ecgStripStartTime_, {leadMask_.begin(), leadMask_.end()});
    } else if (name == "EcgReferenceGraphic") {
        auto& view = static_cast<TfrxEcgView&>(object);
        // A mask with a single lead set, which is the rhythm lead. rhythmIndex_ must lie between 0
        // and 15.
        std::vector<std::uint8_t> mask(16, 0);
        mask[rhythmIndex_] = 1;
        view.saturationNote.clear();
        view.setSingleColumn(true);
        view.setShowGrid(false);
        view.setShowCalibration(false);
        fillStrip(view, rhythmDuration_, rhythmStartTime_, mask);
    } else if (name == "EcgCardGraphic") {
        auto& view = static_cast<TfrxEcgView&>(object);
        // The card shows its own fixed set of leads, whatever leads the user chose for the main
        // strip.
        std::vector<std::uint8_t> mask(16, 1);
        mask[kCM5] = 0;
        view.saturationNote = reportText(reportTranslator_, "Presencia de señal saturada");
        view.setSingleColumn(false);
        view.setShowGrid(false);
        view.setShowCalibration(false);
        // The card's duration follows from its width at each print, unlike the other two strips,
        // whose durations setStudy has already stored.
        fillStrip(view, secondsAtPaperSpeed(view.bounds.width(), kCardStripSpeed), ecgStripStartTime_, mask);
    }
}

std::optional<QString> TFormEcgReport::userData(const QString& name, const QString& form) const
{
    TErgoReportData* data = study_->getReportData();
    const std::string key = name.toStdString();
    // An empty optional tells the caller to go on with the measured value.
    if (!data || !data->hasUserData(key.c_str())) return std::nullopt;
    QString text = QString::fromUtf8(data->getUserData(key.c_str()));
    // A number, typed in either locale or stored by a pane in the C locale, prints as the page's numbers.
    if (numbertext::readDecimal(text.toStdString())) {
        // With a comma as separator both "7.5" and "7,5" print as "7,5". A text that doesn't read
        // as a number keeps its dots and commas.
        const QString separator = QString::fromStdString(format_.separator());
        text.replace('.', separator).replace(',', separator);
    }
    return QString::fromStdString(
        numberformat::formatPrintf(".", form.toStdString().c_str(), text.toStdString().c_str()));
}

// Each interval is tried in the same order: the user's text, the mean of the beats, then dashes.
// The count is checked before each division.
QString TFormEcgReport::intervalValue(const QString& name) const
{
    const EcgIntervalSums& s = sums_;
    // The translated forms use %f conversions, so the values passed in must be doubles.
    const auto measured = [this](const QString& form, auto... values) {
        return format_.printf(form.toStdString().c_str(), values...);
    };
    if (name == "PR_INTERVAL") {
        if (auto typed = userData(name, reportText(reportTranslator_, "Int.PR: %s mSeg"))) return *typed;
        // Seconds become milliseconds: three beats with a PR sum of 0.48 s print 0.48 / 3 * 1000 =
        // 160.
        return s.prCount >= 1 ? measured(reportText(reportTranslator_, "Int.PR: %0.0f mSeg"), s.pr / s.prCount * 1000)
                              : reportText(reportTranslator_, "Int.PR: ---");
    }
    if (name == "QRS_INTERVAL") {
        if (auto typed = userData(name, reportText(reportTranslator_, "Int.QRS: %s mSeg"))) return *typed;
        return s.qrsCount >= 1
                   ? measured(reportText(reportTranslator_, "Int.QRS: %0.0f mSeg"), s.qrs / s.qrsCount * 1000)
                   : reportText(reportTranslator_, "Int.QRS: ---");
    }
    if (name == "QT_INTERVAL") {
        if (auto typed = userData(name, reportText(reportTranslator_, "Int.QT/QTc: %s mSeg"))) return *typed;
        if (s.qtCount < 1) return reportText(reportTranslator_, "Int.QT/QTc: ---");
        // When no beat had a positive RR the QT is still printed, with 0 in the place of the QTc.
        const double qtc = s.qtcCount >= 1 ? s.qtc / s.qtcCount * 1000 : 0;
        return measured(reportText(reportTranslator_, "Int.QT/QTc: %0.0f / %0.0f mSeg"), s.qt / s.qtCount * 1000, qtc);
    }
    // ST_SLOPE: the beats' slope is in counts per second; printed in mm/s at 10 mm/mV.
    if (auto typed = userData(name, reportText(reportTranslator_, "Pend.ST: %s mm/seg"))) return *typed;
    const TSignal* signal = study_->getSignal();
    if (s.stSlopeCount < 1 || !signal) return reportText(reportTranslator_, "Pend.ST: ---");
    // The gain turns counts into millivolts: a mean of 200 counts/s at 0.005 mV per count is 1
    // mV/s, printed as 10.0 mm/s.
    return measured(reportText(reportTranslator_, "Pend.ST: %0.1f mm/seg"),
                    s.stSlope / s.stSlopeCount * signal->getGain() * 10);
}

QString TFormEcgReport::pressureValue(const QString& name) const
{
    const bool systolic = name == "SYS_BP_PER_STAGE";
    // The two pressures print side by side: the systolic text carries the label and ends in the
    // slash, the diastolic one is the bare number, as in "PA: 120 / " and "80".
    const QString form = systolic ? reportText(reportTranslator_, "PA: %s / ") : QString("%s");
    if (auto typed = userData(name, form)) return *typed;
    const auto* values =
        dynamic_cast<const TValueArray*>(study_->getResultSet()->getResult(name.toStdString().c_str()));
    // A missing result, one of another type and an empty array all come out as 0, which prints as
    // a blank.
    const double value = values && values->getCount() > 0 ? values->getValue(0) : 0;
    // Written as a negated comparison so that a NaN is caught too.
    if (!(value > 0)) return " ";
    const QString number = format_.number(value, "0");
    return systolic ? QString::fromStdString(
                          numberformat::formatPrintf(".", form.toStdString().c_str(), number.toStdString().c_str()))
                    : number;
}

QString TFormEcgReport::filterText() const
{
    // Kept in variables because the c_str() pointers passed below must stay valid during the call.
    // A translation of the sentence must keep its three %s in the same order.
    const std::string no = reportText(reportTranslator_, "no").toStdString();
    const std::string yes = reportText(reportTranslator_, "sí").toStdString();
    return QString::fromStdString(numberformat::formatPrintf(
        ".",
        reportText(reportTranslator_, "notch de línea: %s, ruido muscular: %s, corrección de línea de base: %s")
            .toStdString()
            .c_str(),
        filterLineNotch_ ? filterTypes_.lineNotch().c_str() : no.c_str(),
        filterLowPass_ ? filterTypes_.lowPass().c_str() : no.c_str(), filterBaseline_ ? yes.c_str() : no.c_str()));
}

std::optional<QString> TFormEcgReport::getValue(const QString& name)
{
    // The general study values are asked first, so a name answered there never reaches the
    // branches below.
    if (auto value = reportstudy::studyValue(name, *study_, database_, format_)) return value;
    if (name == "PR_INTERVAL" || name == "QRS_INTERVAL" || name == "QT_INTERVAL" || name == "ST_SLOPE")
        return intervalValue(name);
    if (name == "SYS_BP_PER_STAGE" || name == "DIA_BP_PER_STAGE") return pressureValue(name);
    if (name == "HEART_AXIS") {
        const TSignal* signal = study_->getSignal();
        const std::string axis = signal ? signal->getHeartAxis() : "";
        // An empty string still counts as an answer: the variable prints as nothing and isn't
        // logged as having no value, as it would be with an empty optional.
        if (axis.empty()) return QString();
        return QString::fromStdString(numberformat::formatPrintf(
            ".", reportText(reportTranslator_, "Eje eléctrico: %sº").toStdString().c_str(), axis.c_str()));
    }
    if (name == "filter") return filterText();
    return std::nullopt;
}

void TFormEcgReport::progressStart(int value)
{
    // Emptied even when nobody listens to the progress, so warnings() belongs to the latest
    // preparation alone.
    warnings_.clear();
    if (progress_) progress_->progressStart(value + 1);
}

void TFormEcgReport::progress(int pagesDone)
{
    if (progress_) progress_->progressPage(pagesDone);
}

void TFormEcgReport::progressStop()
{
    // Without a receiver the warnings stay in the set, where warnings() gives access to them.
    if (!progress_) return;
    progress_->progressStop();
    // Told once the preparation is over, each text once.
    for (const QString& warning : warnings_)
        progress_->warning(warning);
}
