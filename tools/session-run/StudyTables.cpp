/*
 * Turns an opened study into the tab-separated tables. printStudy writes the blocks in a fixed
 * order from the study's protocol copy and its result set; printBeats goes through the valid beats
 * once and looks up each one's values in the trends with a cursor per trend. leadCount fixes the
 * number of lead columns for headers and rows alike, and a value that does not apply or is not
 * there becomes an empty cell, so every row keeps its header's columns. The protocol and the
 * result set are used without a check and must be present.
 */
#include "session-run/StudyTables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/NumberText.h"
#include "signal/beats/Beat.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/EcgHeader.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

namespace sessionrun {

namespace {

using numbertext::formatC;

struct Phase {
    const char* word;  // the table's phase column
    const char* name;  // the caption's
};

// An unknown phase still gets a row, marked "?", so the stage count and the number of rows agree.
Phase phaseOf(int phase)
{
    switch (phase) {
        case TErgoProtocolStage::REST:
            return {"REST", "Reposo"};
        case TErgoProtocolStage::EXERCISE:
            return {"EXERCISE", "Esfuerzo"};
        case TErgoProtocolStage::RECOVERY:
            return {"RECOVERY", "Recuperación"};
        default:
            return {"?", "?"};
    }
}

// The leads of the study's signal that the results name.
int leadCount(const TErgoStudy& study)
{
    // The smaller of the two counts keeps the index within kStudyLeadNames; without a signal there
    // are no lead columns at all.
    const TSignal* signal = study.getSignal();
    return std::min(signal != nullptr ? signal->getChannelCount() : 0, static_cast<int>(kStudyLeadNames.size()));
}

// The cells joined by tabs, ended by a line feed.
void printLine(std::ostream& out, const std::vector<std::string>& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i)
        out << (i > 0 ? "\t" : "") << cells[i];
    out << "\n";
}

void appendLeadColumns(std::vector<std::string>& cells, const char* prefix, int leads)
{
    for (int lead = 0; lead < leads; ++lead)
        cells.push_back(std::string(prefix) + "(" + kStudyLeadNames[static_cast<std::size_t>(lead)] + ")");
}

// The parameter is asked for only when the protocol's type has it; otherwise the cell stays empty,
// which a script can tell from a target of 0.0.
std::string target(const TErgoProtocolStage& stage, bool hasIt, const char* name, const char* units)
{
    return hasIt ? formatC("%.1f", stage.getParameter(name, units)) : "";
}

void printStageTable(std::ostream& out, TErgoStudy& study)
{
    const TErgoProtocol& protocol = *study.getProtocol();
    TErgoResultSet& results = *study.getResultSet();
    const int leads = leadCount(study);
    std::vector<std::string> header = {"stage", "phase", "start", "duration", "speed", "incline", "workload", "mets"};
    appendLeadColumns(header, "stlevel", leads);
    appendLeadColumns(header, "stslope", leads);
    printLine(out, header);

    const bool treadmill = protocol.getType() == TErgoProtocol::TREADMILL;
    const bool ergometer = protocol.getType() == TErgoProtocol::ERGOMETER;
    // Stages are numbered within their phase: one of rest and two of exercise read "1º Reposo",
    // "1º Esfuerzo", "2º Esfuerzo". Outside STAGE mode the caption is the bare phase name.
    std::map<int, int> stagesPerPhase;
    for (int i = 0; i < protocol.getStageCount(); ++i) {
        const TErgoProtocolStage& stage = protocol.getStage(i);
        const Phase phase = phaseOf(stage.getPhase());
        const int ordinal = ++stagesPerPhase[stage.getPhase()];
        // The order of the cells has to follow the header above, which is a separate list.
        std::vector<std::string> cells = {
            protocol.getMode() == TErgoProtocol::STAGE ? formatC("%dº %s", ordinal, phase.name) : phase.name,
            phase.word,
            formatC("%.1f", protocol.getStageStartTime(i)),
            formatC("%.1f", stage.getDuration()),
            target(stage, treadmill, "speed", "km/h"),
            target(stage, treadmill, "incline", "%"),
            target(stage, ergometer, "workload", "watts"),
            formatC("%.2f", results.metsPerStage().getValue(i))};
        // All levels come before all slopes, as in the header; the two loops cannot be merged into
        // one without changing the columns.
        for (int lead = 0; lead < leads; ++lead)
            cells.push_back(formatC("%.2f", results.stLevelPerStage(lead).getValue(i)));
        for (int lead = 0; lead < leads; ++lead)
            cells.push_back(formatC("%.2f", results.stSlopePerStage(lead).getValue(i)));
        printLine(out, cells);
    }
}

// The systolic series decides the number of rows, and the other three are read at the same index.
// The first column numbers the readings from 1 and is not a stage number.
void printReadings(std::ostream& out, TErgoResultSet& results)
{
    printLine(out, {"reading", "sys", "dia", "hr", "dp"});
    for (int r = 0; r < results.sysBpPerStage().getCount(); ++r)
        printLine(out, {formatC("%d", r + 1), formatC("%.0f", results.sysBpPerStage().getValue(r)),
                        formatC("%.0f", results.diaBpPerStage().getValue(r)),
                        formatC("%.0f", results.bpmPerStage().getValue(r)),
                        formatC("%.0f", results.dpPerStage().getValue(r))});
}

void printMaxima(std::ostream& out, TErgoResultSet& results)
{
    printLine(out,
              {formatC("MAX_BPM=%.0f", results.maxBpm().getValue()),
               formatC("MAX_SYS_BP=%.0f", results.maxSysBp().getValue()),
               formatC("MAX_DIA_BP=%.0f", results.maxDiaBp().getValue()),
               formatC("MAX_METS=%.2f", results.maxMets().getValue()),
               formatC("MAX_DP=%.0f", results.maxDp().getValue()), formatC("MAX_VO2=%.2f", results.maxVo2().getValue()),
               formatC("PREDICTED_MAX_BPM=%.0f", results.predictedMaxBpm().getValue()),
               formatC("PREDICTED_SUBMAX_BPM=%.0f", results.predictedSubmaxBpm().getValue())});
}

// The valid beats of the study's beat list, in order.
std::vector<TBeat> validBeats(const TErgoStudy& study)
{
    // A beat that cannot be read is dropped like an invalid one, so both lower the first figure of
    // BEATS=: 120 stored beats with one unreadable and two invalid give 117/120. Without a beat
    // list the result is empty.
    std::vector<TBeat> beats;
    const TRawFileBeatList* list = study.getBeatList();
    TBeat beat;
    for (int i = 0; list != nullptr && i < list->getCount(); ++i)
        if (list->getBeat(i, beat) && beat.isValid()) beats.push_back(beat);
    return beats;
}

void printCounts(std::ostream& out, TErgoStudy& study, const std::optional<RunOutcome>& run)
{
    const TRawFileBeatList* beats = study.getBeatList();
    const TSignal* signal = study.getSignal();
    // A missing beat list, event list or signal is counted as 0 here.
    std::vector<std::string> counts = {
        formatC("STAGES=%d", study.getProtocol()->getStageCount()),
        formatC("BEATS=%zu/%d", validBeats(study).size(), beats != nullptr ? beats->getCount() : 0),
        formatC("EVENTS=%d", study.getEventList() != nullptr ? study.getEventList()->getCount() : 0),
        formatC("PULSES=%d", study.getResultSet()->pacemakerPulses().getCount()),
        formatC("RECORDED=%.3f", signal != nullptr ? signal->getDuration() : 0.0)};
    if (run) counts.push_back("END=" + run->end);
    printLine(out, counts);
}

// Walks a trend alongside the beats, in time order. A beat's point is the
// one within the rounding that storage gave both times: the beat records
// keep milliseconds, the document six significant digits.
class TrendCursor {
public:
    explicit TrendCursor(TTrend& trend) : trend_(trend) {}

    // The cursor only moves forward, which makes a whole table one pass over the trend, so the
    // times asked for must not go back. No value is returned when the trend has no point near
    // enough.
    std::optional<double> valueAt(double seconds)
    {
        // The fixed part covers the milliseconds, the growing part the six digits: 1234.567 s is
        // kept as 1234.57, 0.003 s off, and the tolerance there is about 0.014 s.
        const double tolerance = 0.002 + 1e-5 * std::fabs(seconds);
        // Points too early for this beat are too early for the later ones as well, so they are
        // passed for good.
        while (next_ < trend_.getCount() && trend_.getTime(next_) < seconds - tolerance)
            ++next_;
        // A point that is too late is not consumed: it may belong to the next beat.
        if (next_ >= trend_.getCount() || trend_.getTime(next_) > seconds + tolerance) return std::nullopt;
        // Moving past the point keeps it from being given to a second beat that lies within the
        // same tolerance.
        return trend_.getValue(next_++);
    }

private:
    // Held by reference, so the result set that owns the trend has to outlive the cursor.
    TTrend& trend_;
    int next_ = 0;
};

// An absent value gives an empty cell and not a zero, which would read as a measurement.
std::string cell(std::optional<double> value, const char* format)
{
    return value ? formatC(format, *value) : "";
}

}  // namespace

const char* typeName(int type)
{
    static const std::map<int, const char*> names = {{TErgoProtocol::TREADMILL, "TREADMILL"},
                                                     {TErgoProtocol::ERGOMETER, "ERGOMETER"},
                                                     {TErgoProtocol::ECG, "ECG"},
                                                     {TErgoProtocol::GENERIC, "GENERIC"}};
    const auto name = names.find(type);
    return name != names.end() ? name->second : "?";
}

std::string stCalculationName(const std::string& setting)
{
    // Whatever is not "manual", in any letter case, counts as "auto", an empty setting included.
    return equalsIgnoringAsciiCase(setting, "manual") ? "manual" : "auto";
}

void printStudy(std::ostream& out, TErgoStudy& study, const std::string& dataFolder, const std::string& stCalculation,
                const std::optional<RunOutcome>& run)
{
    const TErgoProtocol& protocol = *study.getProtocol();
    std::vector<std::string> first = {formatC("study=%d", study.getId()), "folder=" + dataFolder,
                                      std::string("protocol=") + protocol.getName(),
                                      std::string("type=") + typeName(protocol.getType()),
                                      protocol.getMode() == TErgoProtocol::RAMP ? "mode=RAMP" : "mode=STAGE",
                                      // A stored study keeps no ST setting: what is shown is today's.
                                      (run ? "st=" : "st_setting=") + stCalculation};
    // The frame is there only when the outcome carries one, so the first line's number of fields
    // varies; a script should look fields up by name.
    if (run && run->startFrame) first.push_back(formatC("start_frame=%lld", *run->startFrame));
    printLine(out, first);
    printStageTable(out, study);
    printReadings(out, *study.getResultSet());
    printMaxima(out, *study.getResultSet());
    printCounts(out, study, run);
}

// Tries the R wave, then the fiducial point, then the window start, so each beat gets a time.
double rWaveTime(const TBeat& beat)
{
    if (beat.hasLeadValue(0, TBeat::rWaveColumn)) return beat.getLeadValue(0, TBeat::rWaveColumn);
    // The fiducial point is stored whether or not it was set: only a time within the recording is one.
    const double fiducial = beat.getLeadValue(0, TBeat::fiducialColumn);
    return fiducial > 0 ? fiducial : beat.getTime();
}

void printBeats(std::ostream& out, TErgoStudy& study)
{
    TErgoResultSet& results = *study.getResultSet();
    const int leads = leadCount(study);
    std::vector<std::string> header = {"time", "hr"};
    appendLeadColumns(header, "st", leads);
    printLine(out, header);

    // The cursors are made once, before the loop, because each keeps its place in its trend from
    // one beat to the next.
    TrendCursor heartRate(results.bpmTrend());
    std::vector<TrendCursor> stLevels;
    for (int lead = 0; lead < leads; ++lead)
        stLevels.emplace_back(results.stLevelTrend(lead));
    for (const TBeat& beat : validBeats(study)) {
        // The trends keep each beat's values at its window start.
        const double t = beat.getTime();
        // Two times of the same beat are in use: the printed one is the R wave's, the one looked
        // up is the window start. Looking up the printed time would miss the points wherever the
        // two differ by more than the tolerance.
        std::vector<std::string> cells = {formatC("%.3f", rWaveTime(beat)), cell(heartRate.valueAt(t), "%.1f")};
        for (TrendCursor& stLevel : stLevels)
            cells.push_back(cell(stLevel.valueAt(t), "%.3f"));
        printLine(out, cells);
    }
}

}  // namespace sessionrun
