// The stress-test report's variables and the rows of its data sets.

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/Translator.h"
#include "reports/common/ReportStudyValues.h"
#include "reports/layer/ReportLanguage.h"
#include "reports/layer/ReportView.h"
#include "reports/stress/FormErgoReport.h"
#include "signal/core/Channel.h"
#include "signal/core/Signal.h"
#include "signal/results/Value.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StageEndNames.h"
#include "study/ValueArray.h"

void TFormErgoReport::bindDataSets()
{
    dataSummary_ =
        std::make_unique<RowWalk>([this] { rows_.summaryPending = true; }, [this] { rows_.summaryPending = false; },
                                  [this] { return !rows_.summaryPending; });
    dataStageTable_ = std::make_unique<RowWalk>(
        [this] {
            rows_.stageIndex = 0;
            rows_.stageStartTime = 0;
        },
        [this] { nextStage(); }, [this] { return rows_.stageIndex >= study_->getProtocol()->getStageCount(); });
    dataLeadTable_ = std::make_unique<RowWalk>([this] { rows_.leadIndex = 0; }, [this] { ++rows_.leadIndex; },
                                               [this] { return rows_.leadIndex >= printedLeadCount(); });
    dataEventStrips_ = std::make_unique<RowWalk>([this] { firstEventStrip(); }, [this] { nextEventStrip(); },
                                                 [this] { return rows_.eventIndex >= eventCount(); });
    dataFullDisclosureSegments_ = std::make_unique<RowWalk>(
        [this] { rows_.fullDisclosurePageStart = options_.fullDisclosureStart; },
        [this] { rows_.fullDisclosurePageStart += options_.fullDisclosureRows * options_.fullDisclosureRowSeconds; },
        [this] {
            return !(rows_.fullDisclosurePageStart - options_.fullDisclosureStart < options_.fullDisclosureLength);
        });
    activeReport_->bindDataSet("dataSummary", dataSummary_.get());
    activeReport_->bindDataSet("dataStageTable", dataStageTable_.get());
    activeReport_->bindDataSet("dataLeadTable", dataLeadTable_.get());
    activeReport_->bindDataSet("dataEventStrips", dataEventStrips_.get());
    activeReport_->bindDataSet("dataFullDisclosureSegments", dataFullDisclosureSegments_.get());
}

void TFormErgoReport::nextStage()
{
    const TErgoProtocol& protocol = *study_->getProtocol();
    do {
        rows_.stageStartTime += protocol.getStage(rows_.stageIndex).getDuration();
        ++rows_.stageIndex;
    } while (protocol.getMode() == TErgoProtocol::RAMP && rows_.stageIndex < protocol.getStageCount() &&
             !protocol.getStage(rows_.stageIndex).getStageVisible());
}

int TFormErgoReport::printedLeadCount() const
{
    const TSignal* signal = study_->getSignal();
    const int channels = signal ? signal->getChannelCount() : 0;
    return showCM5_ ? channels : channels - 1;
}

int TFormErgoReport::eventCount() const
{
    return study_->getEventList() ? study_->getEventList()->getCount() : 0;
}

int TFormErgoReport::nextMarkedEvent(int after) const
{
    int i = after + 1;
    while (i < eventCount() && !study_->getEventList()->getEvent(i)->getShowReport())
        ++i;
    return i;
}

void TFormErgoReport::firstEventStrip()
{
    const auto* strip = activeReport_->findAs<ReportObject>("EventStripGraphic");
    rows_.stripSeconds = strip ? secondsAtPaperSpeed(strip->bounds.width()) : 0;
    rows_.eventIndex = nextMarkedEvent(-1);
    rows_.eventOffset = 0;
}

void TFormErgoReport::nextEventStrip()
{
    // Two columns show the first half of each strip, so the next strip starts half a strip later.
    const double step = options_.printTwoColumns ? rows_.stripSeconds / 2 : rows_.stripSeconds;
    if (options_.printCompleteEvent && step > 0) {
        rows_.eventOffset += step;
        if (rows_.eventOffset < study_->getEventList()->getEvent(rows_.eventIndex)->getDuration()) return;
    }
    rows_.eventIndex = nextMarkedEvent(rows_.eventIndex);
    rows_.eventOffset = 0;
}

TErgoEvent* TFormErgoReport::currentEvent() const
{
    return rows_.eventIndex >= 0 && rows_.eventIndex < eventCount() ? study_->getEventList()->getEvent(rows_.eventIndex)
                                                                    : nullptr;
}

double TFormErgoReport::resultValue(const char* name) const
{
    const auto* value = dynamic_cast<const TValue*>(study_->getResultSet()->getResult(name));
    return value ? value->getValue() : 0;
}

double TFormErgoReport::perStage(const std::string& name, int stage) const
{
    const auto* values = dynamic_cast<const TValueArray*>(study_->getResultSet()->getResult(name.c_str()));
    return values && stage >= 0 && stage < values->getCount() ? values->getValue(stage) : 0;
}

QString TFormErgoReport::positive(double value, std::string_view pattern) const
{
    return value > 0 ? format_.number(value, pattern) : QString("-");
}

QString TFormErgoReport::stageName() const
{
    const TErgoProtocol& protocol = *study_->getProtocol();
    const int phase = protocol.getStage(rows_.stageIndex).getPhase();
    const QString names[] = {reportText(reportTranslator_, "Reposo"), reportText(reportTranslator_, "Esfuerzo"),
                             reportText(reportTranslator_, "Recuperación")};
    const QString name = phase >= 0 && phase < 3 ? names[phase] : QString();
    if (protocol.getMode() == TErgoProtocol::RAMP) return name;
    // The stage's number within its phase, counted over the stages before it: the same whichever
    // table, page or repeated header asks.
    int number = 0;
    for (int i = 0; i <= rows_.stageIndex; ++i)
        number += protocol.getStage(i).getPhase() == phase;
    return QString::fromStdString(numberformat::formatPrintf(
        ".", reportText(reportTranslator_, "%dº %s").toStdString().c_str(), number, name.toStdString().c_str()));
}

QString TFormErgoReport::stageParameter(const char* parameter, const std::string& units, int type, int stage) const
{
    const TErgoProtocol& protocol = *study_->getProtocol();
    if (protocol.getType() != type || stage < 0 || stage >= protocol.getStageCount()) return "-";
    return format_.number(protocol.getStage(stage).getParameter(parameter, units.c_str()), "0.0");
}

QString TFormErgoReport::eventWorkLoad(const TErgoEvent& event) const
{
    const TErgoProtocol& protocol = *study_->getProtocol();
    if (protocol.getStageCount() == 0) return {};
    const int k = std::max(0, protocol.getStageAtTime(event.getPosition()));
    const TErgoProtocolStage& stage = protocol.getStage(k);
    if (protocol.getType() == TErgoProtocol::TREADMILL)
        return format_.printf("%3.1f %s - %3.1f%%", stage.getParameter("speed", speedUnits_.c_str()),
                              speedUnits_.c_str(), stage.getParameter("incline", inclineUnits_.c_str()));
    if (protocol.getType() == TErgoProtocol::ERGOMETER)
        return format_.printf("%3.1f %s", stage.getParameter("workload", workloadUnits_.c_str()),
                              workloadUnits_.c_str());
    return {};
}

QString TFormErgoReport::eventPasPad(const TErgoEvent& event) const
{
    const int k = study_->getProtocol()->getStageAtTime(event.getPosition());
    const auto* sys = dynamic_cast<const TValueArray*>(study_->getResultSet()->getResult("SYS_BP_PER_STAGE"));
    const auto* dia = dynamic_cast<const TValueArray*>(study_->getResultSet()->getResult("DIA_BP_PER_STAGE"));
    if (k < 0 || !sys || !dia || sys->getCount() == 0 || dia->getCount() == 0) return {};
    const int high = static_cast<int>(perStage("SYS_BP_PER_STAGE", k));
    const int low = static_cast<int>(perStage("DIA_BP_PER_STAGE", k));
    if (high <= 0 || low <= 0) return {};
    return format_.printf("%i/%i mmHg", high, low);
}

QString TFormErgoReport::riskFactorLines(int column) const
{
    QStringList lines;
    for (const RiskFactorData& factor : study_->getRiskFactors()) {
        if (factor.state < 0) continue;
        // The program's own factor names come in the report's language; a name the user added reads as typed.
        if (column == 0) lines << QString::fromStdString(reportTranslator_.translate(factor.name));
        if (column == 1)
            lines << (factor.state == RiskFactorData::YES ? reportText(reportTranslator_, "Sí")
                                                          : reportText(reportTranslator_, "No"));
        if (column == 2) lines << QString::fromStdString(factor.comment);
    }
    return lines.join('\n');
}

QString TFormErgoReport::channelName(int channel) const
{
    const TSignal* signal = study_->getSignal();
    if (!signal || channel < 0 || channel >= signal->getChannelCount()) return {};
    return QString::fromStdString(signal->getChannel(channel)->getName());
}

QString TFormErgoReport::filtersText(bool lineNotch, bool lowPass, bool baseline) const
{
    const auto yesNo = [this](bool on) {
        return (on ? reportText(reportTranslator_, "Sí") : reportText(reportTranslator_, "No")).toStdString();
    };
    return QString::fromStdString(numberformat::formatPrintf(
        ".",
        reportText(reportTranslator_, "Notch de línea: %s, Ruido muscular: %s, Corrección de línea de base: %s")
            .toStdString()
            .c_str(),
        yesNo(lineNotch).c_str(), yesNo(lowPass).c_str(), yesNo(baseline).c_str()));
}

std::optional<QString> TFormErgoReport::getValue(const QString& name)
{
    if (auto value = reportstudy::userValue(name, *study_)) return value;
    if (auto value = reportstudy::studyValue(name, *study_, database_, format_)) return value;
    const std::string key = name.toStdString();
    const TErgoProtocol& protocol = *study_->getProtocol();
    const bool stageRow = rows_.stageIndex >= 0 && rows_.stageIndex < protocol.getStageCount();
    if (name == "speedUnits") return QString::fromStdString(speedUnits_);
    if (name == "inclineUnits") return QString::fromStdString(inclineUnits_);
    if (name == "workloadUnits") return QString::fromStdString(workloadUnits_);
    if (name == "avg_filters") return study_->averagesFiltered ? filtersText(true, true, true) : QString();
    if (name == "protocolName") return QString::fromStdString(protocol.getName());
    if (name == "PREDICTED_MAX_BPM" || name == "PREDICTED_SUBMAX_BPM" || name == "MAX_BPM")
        return format_.number(resultValue(key.c_str()), "0");
    if (name == "PREDICTED_MAX_BPM_PERCENT" || name == "PREDICTED_SUBMAX_BPM_PERCENT") {
        const double predicted =
            resultValue(name == "PREDICTED_MAX_BPM_PERCENT" ? "PREDICTED_MAX_BPM" : "PREDICTED_SUBMAX_BPM");
        return predicted > 0 ? format_.number(resultValue("MAX_BPM") * 100 / predicted, "0") : QString("-");
    }
    if (name == "MAX_SYS_BP" || name == "MAX_DIA_BP" || name == "MAX_DP")
        return positive(resultValue(key.c_str()), "0");
    if (name == "MAX_METS" || name == "MAX_VO2") return positive(resultValue(key.c_str()), "0.0");
    if (name == "stageName") return stageRow ? stageName() : QString();
    if (name == "stageStartTime") {
        // Minutes count on past the hour: a stage at 3665 s starts at 61:05.
        const std::int64_t seconds = std::llround(rows_.stageStartTime * 1000) / 1000;
        return format_.printf("%2.2i:%2.2i", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    }
    if (name == "stageDuration") {
        if (protocol.getMode() == TErgoProtocol::RAMP || !stageRow) return QString("-");
        const int s = static_cast<int>(protocol.getStage(rows_.stageIndex).getDuration());
        return format_.printf("%2.2i:%2.2i", s / 60, s % 60);
    }
    if (name == "stageSpeed") return stageParameter("speed", speedUnits_, TErgoProtocol::TREADMILL, rows_.stageIndex);
    if (name == "stageIncline")
        return stageParameter("incline", inclineUnits_, TErgoProtocol::TREADMILL, rows_.stageIndex);
    if (name == "stageWorkload")
        return stageParameter("workload", workloadUnits_, TErgoProtocol::ERGOMETER, rows_.stageIndex);
    if (name == "METS_PER_STAGE") return positive(perStage(key, rows_.stageIndex), "0.0");
    // A rate or pressure of 0 was never measured (a declined reading, or one entered before the first beat).
    if (name == "DP_PER_STAGE" || name == "SYS_BP_PER_STAGE" || name == "DIA_BP_PER_STAGE" || name == "BPM_PER_STAGE")
        return positive(perStage(key, rows_.stageIndex), "0");
    if (name == "stageComment") return stageRow ? QString(protocol.getStage(rows_.stageIndex).getComment()) : QString();
    for (const char* prefix : {"STLEVEL_PER_STAGE", "STSLOPE_PER_STAGE"}) {
        if (!name.startsWith(prefix)) continue;
        int lead = -1;
        std::sscanf(key.c_str() + std::strlen(prefix), "(%d)", &lead);
        const bool selected = lead >= 0 && lead < static_cast<int>(options_.leadMask.size()) && options_.leadMask[lead];
        return selected ? format_.number(perStage(key, rows_.stageIndex), "0.0") : QString("-");
    }
    // Without a marked event page 6 prints its empty band: the event's texts are empty.
    if (name == "eventDescription" || name == "eventWorkLoad" || name == "eventPasPad") {
        const TErgoEvent* event = currentEvent();
        if (!event) return QString();
        if (name == "eventWorkLoad") return eventWorkLoad(*event);
        if (name == "eventPasPad") return eventPasPad(*event);
        const std::string description =
            StageEndNames(reportTranslator_).shown(event->getDescription(), reportTranslator_, "ErgoReport");
        return QString::fromStdString(description) +
               (rows_.eventOffset != 0 ? reportText(reportTranslator_, " (continuado)") : "");
    }
    if (name == "fullDisclosurePageStartTime") return format_.dateTime(rows_.fullDisclosurePageStart / 86400, "hh:nn");
    if (name == "fullDisclosureLead") return channelName(options_.fullDisclosureChannel);
    if (name == "leadName") return channelName(rows_.leadIndex);
    if (name == "riskFactorName") return riskFactorLines(0);
    if (name == "riskFactorState") return riskFactorLines(1);
    if (name == "riskFactorComment") return riskFactorLines(2);
    if (name == "filter") return filtersText(options_.filterLineNotch, options_.filterLowPass, options_.filterBaseline);
    if (name == "eventStripGain")
        return format_.number(eventStripGain_, std::fmod(eventStripGain_, 1) == 0 ? "0" : "0.0");
    return std::nullopt;
}
