// The stress-test report's pictures, conclusion and graphic objects, given
// the data of the row they print in.

#include <cmath>
#include <iterator>

#include "classification/classes/RawFileBeatClassification.h"
#include "reports/common/ReportStudyValues.h"
#include "reports/layer/ReportLanguage.h"
#include "reports/layer/RichTextObject.h"
#include "reports/stress/FormErgoReport.h"
#include "reports/stress/ReportProgress.h"
#include "reports/views/EcgView.h"
#include "reports/views/FullDisclosureView.h"
#include "reports/views/MinMaxTrendView.h"
#include "reports/views/SignalView.h"
#include "reports/views/SingleBeatView.h"
#include "reports/views/TrendView.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/results/Trend.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

namespace {

constexpr double kMinute = 60.0 / 86400;
constexpr double kHalfHour = 1800.0 / 86400;
constexpr double kBeatSeconds = 0.8;  // one averaged beat per stage

struct TrendScale {
    const char* object;
    const char* result;
    double yMin, yMax, xStep, yStep;
    const char* format;  // null: left as it is
};

const TrendScale kTrends[] = {{"BPMTrendGraphic", "BPM_TREND", 0, 200, kMinute, 10, "0"},
                              {"METSTrendGraphic", "METS_TREND", 0, 20, kMinute, 5, "0.0"},
                              {"DPTrendGraphic", "DP_TREND", 0, 30000, kMinute, 500, "0"},
                              {"STTrendGraphic", "STLEVEL_TREND(%1)", -4, 4, kHalfHour, 0.5, nullptr},
                              {"STSlopeTrendGraphic", "STSLOPE_TREND(%1)", -100, 100, kHalfHour, 10, nullptr}};

}  // namespace

void TFormErgoReport::warn(const std::optional<QString>& text)
{
    if (text) warnings_.insert(*text);
}

void TFormErgoReport::fillTrend(TfrxTrendView& view, int scale, int lead)
{
    const TrendScale& s = kTrends[scale];
    const QString result = scale >= 3 ? QString(s.result).arg(lead) : QString(s.result);
    const auto* trend = dynamic_cast<const TTrend*>(study_->getResultSet()->getResult(result.toStdString().c_str()));
    view.setXRange(0, recordingDays());
    view.setYRange(s.yMin, s.yMax);
    view.setSteps(s.xStep, s.yStep);
    if (s.format) view.setValueFormat(s.format);
    if (trend) view.setTrend(0, *trend);
}

double TFormErgoReport::recordingDays() const
{
    const TSignal* signal = study_->getSignal();
    return signal ? signal->getDuration() / 86400 : 0;
}

void TFormErgoReport::fillBeat(TfrxSingleBeatView& view)
{
    TSignal* signal = study_->getSignal();
    TSignal* averages = study_->getAverages();
    const int lead = rows_.leadIndex;
    const bool selected = lead >= 0 && lead < static_cast<int>(options_.leadMask.size()) && options_.leadMask[lead];
    if (!selected || !signal || !averages || lead >= averages->getChannelCount()) {
        view.setBeat(nullptr, 0, 0, 0, 0, 0, 0);
        return;
    }
    const int rate = signal->getSampleRate();
    const int first = static_cast<int>(std::lround(rows_.stageIndex * kBeatSeconds * rate));
    const int count = static_cast<int>(std::lround(kBeatSeconds * rate));
    std::vector<double> samples(count);
    averages->getSamples(lead, first, count, samples.data());
    view.setBeat(samples.data(), count, rate, averages->getBits(), signal->getMinValue(), signal->getMaxValue(), 1.0);
}

const TErgoEvent* TFormErgoReport::stripEvent(StripView& view) const
{
    // With no marked event the page keeps its header and footer but no strip, which would read as a
    // recording lost; without a signal the strips print empty frames.
    const TErgoEvent* event = currentEvent();
    view.visible = event != nullptr;
    if (event && study_->getSignal() && filteredSignal_) return event;
    view.clearData();
    return nullptr;
}

void TFormErgoReport::setStripSignal(StripView& view, const std::vector<std::uint8_t>& leadMask)
{
    view.startSignal(filteredSignal_, study_->getSignal(), study_->getBeatList(), study_->getBeatClassification(),
                     &study_->getResultSet()->pacemakerPulses(), leadMask);
}

void TFormErgoReport::fillEventStrip(TfrxSignalView& view)
{
    const TErgoEvent* event = stripEvent(view);
    if (!event) return;
    view.setTimeOrigin(0);
    view.setDuration(rows_.stripSeconds);
    if (eventStripGain_ > 0) view.setAmplitudeScale(10 / eventStripGain_);
    view.setStartTime(event->getPosition() + rows_.eventOffset);
    view.twoColumns = options_.printTwoColumns;
    view.saturationLabel = reportText(reportTranslator_, "Presencia de señal saturada");
    setStripSignal(view, {options_.leadMask.begin(), options_.leadMask.end()});
}

void TFormErgoReport::fillReferenceStrip(TfrxEcgView& view)
{
    const TErgoEvent* event = stripEvent(view);
    if (!event) return;
    view.setAmplitudeScale(0.5);
    view.setDuration(3 * rows_.stripSeconds);
    view.setStartTime(event->getPosition() + rows_.eventOffset - rows_.stripSeconds);
    view.setTimeOrigin(0);
    std::vector<std::uint8_t> mask(16, 0);
    mask[rhythmLead()] = 1;
    view.setSingleColumn(true);
    view.setShowTimeStamps(false);
    view.setShowGrid(false);
    view.setShowCalibration(false);
    view.saturationNote.clear();
    setStripSignal(view, mask);
}

int TFormErgoReport::rhythmLead() const
{
    const TSignal* signal = study_->getSignal();
    return rhythmLeadOf(study_->getReportData(), signal ? signal->getChannelCount() : 0);
}

void TFormErgoReport::fillFullDisclosure(TfrxFullDisclosureView& view)
{
    view.setTimeOrigin(0);
    view.setStartTime(rows_.fullDisclosurePageStart);
    view.setRowCount(options_.fullDisclosureRows);
    view.setRowDuration(options_.fullDisclosureRowSeconds);
    view.setAmplitudeScale(options_.fullDisclosureHeightFactor);
    if (TSignal* signal = study_->getSignal())
        view.startSignal(*signal, &study_->getResultSet()->pacemakerPulses(), options_.fullDisclosureChannel);
}

void TFormErgoReport::beforePrint(ReportObject& object)
{
    const QString& name = object.name;
    if (name == "PictureLogo") {
        warn(reportstudy::fillLogo(object, database_));
    } else if (name == "PictureSign") {
        warn(reportstudy::fillSignature(object, database_));
    } else if (name == "RichTextConclusion") {
        reportstudy::fillConclusion(static_cast<RichTextObject&>(object), *study_);
    } else if (name == "BPTrendGraphic") {
        auto& view = static_cast<TfrxMinMaxTrendView&>(object);
        view.setXRange(0, recordingDays());
        view.setYRange(0, 300);
        view.setSteps(kMinute, 50);
        view.setValueFormat("0");
        TErgoResultSet& results = *study_->getResultSet();
        view.setTrends(0, results.diaBpTrend(), results.sysBpTrend());
    } else if (name == "Shape1" || name == "MemoEventStrip" || name == "MemoReferenceStrip") {
        // The shade of the event's seconds and the strips' frames go with the strips.
        object.visible = currentEvent() != nullptr;
    } else if (name == "BeatAverageGraphic") {
        fillBeat(static_cast<TfrxSingleBeatView&>(object));
    } else if (name == "EventStripGraphic") {
        fillEventStrip(static_cast<TfrxSignalView&>(object));
    } else if (name == "ReferenceStripGraphic") {
        fillReferenceStrip(static_cast<TfrxEcgView&>(object));
    } else if (name == "FullDisclosureGraphic") {
        fillFullDisclosure(static_cast<TfrxFullDisclosureView&>(object));
    } else {
        for (int scale = 0; scale < static_cast<int>(std::size(kTrends)); ++scale) {
            const QString prefix = kTrends[scale].object;
            if (!name.startsWith(prefix)) continue;
            const bool perLead = scale >= 3;
            bool isNumber = false;
            const int lead = perLead ? name.mid(prefix.size()).toInt(&isNumber) : 0;
            if (perLead && !isNumber) continue;
            if (!perLead && name != prefix) continue;
            // An unselected lead's trend prints its empty frame.
            if (perLead && (lead < 0 || lead >= static_cast<int>(options_.leadMask.size()) || !options_.leadMask[lead]))
                return;
            fillTrend(static_cast<TfrxTrendView&>(object), scale, lead);
            return;
        }
    }
}
