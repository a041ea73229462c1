/*
 * Applies a user's corrections for one stage to the study's protocol copy and result set.
 * applyStageEdit updates the stage first, then the series indexed by stage, and hands pressures,
 * heart rate and double product to writeReading, whose series are indexed by reading. Pressure
 * trends have a third index, the point, which pressurePointIndex derives from the readings before
 * this one. The maxima are refreshed last, from the corrected series.
 */
#include "study/StageEdit.h"

#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"

namespace {

bool hadPressure(TErgoResultSet& results, int reading)
{
    return results.sysBpPerStage().getValue(reading) != 0 || results.diaBpPerStage().getValue(reading) != 0;
}

// The readings before this one that recorded both pressures: the index of
// this reading's point in the pressure trends.
int pressurePointIndex(TErgoResultSet& results, int reading)
{
    // With readings 120/80, 0/0 and 130/85, reading 2 is point 1, because the empty reading added
    // no point.
    int index = 0;
    for (int i = 0; i < reading; ++i)
        if (results.sysBpPerStage().getValue(i) != 0 && results.diaBpPerStage().getValue(i) != 0) ++index;
    return index;
}

// A trend may hold fewer points than its companions ("DP_TREND" gets none for
// a double product of 0): a missing point is inserted rather than written past the end.
void replaceOrInsert(TTrend& trend, int index, double timeSec, double value)
{
    if (index < trend.getCount())
        trend.setValue(index, value);
    else
        trend.addSorted(timeSec, value);
}

void writeReading(TErgoResultSet& results, const StageEdit& edit, double endSec)
{
    const int reading = edit.row.reading;
    // This and the point index must be taken before the series are overwritten below; afterwards
    // the old pressures are gone and a first entry would look like a correction.
    const bool hadOne = hadPressure(results, reading);
    const int point = pressurePointIndex(results, reading);
    results.dpPerStage().setValue(reading, edit.doubleProduct);
    results.bpmPerStage().setValue(reading, edit.heartRate);
    results.sysBpPerStage().setValue(reading, edit.systolic);
    results.diaBpPerStage().setValue(reading, edit.diastolic);
    // A reading that had no pressure gets new points, sorted in at the stage's end; one that had
    // it gets its existing points changed, so a repeated edit does not add duplicates.
    if (!hadOne) {
        results.sysBpTrend().addSorted(endSec, edit.systolic);
        results.diaBpTrend().addSorted(endSec, edit.diastolic);
        results.dpTrend().addSorted(endSec, edit.doubleProduct);
    } else if (point < results.sysBpTrend().getCount()) {
        replaceOrInsert(results.sysBpTrend(), point, endSec, edit.systolic);
        replaceOrInsert(results.diaBpTrend(), point, endSec, edit.diastolic);
        replaceOrInsert(results.dpTrend(), point, endSec, edit.doubleProduct);
    }
}

}  // namespace

void applyStageEdit(TErgoStudy& study, const StageEdit& edit)
{
    TErgoProtocol& protocol = *study.getProtocol();
    const int index = edit.row.stage;
    if (index < 0 || index >= protocol.getStageCount()) return;
    TErgoProtocolStage& stage = protocol.getStage(index);
    stage.setDuration(edit.durationSec);
    for (const StageEdit::Load& load : edit.loads)
        stage.setParameter(load.name.c_str(), load.value, load.units.c_str());
    stage.setComment(edit.comment.c_str());

    TErgoResultSet& results = *study.getResultSet();
    results.metsPerStage().setValue(index, edit.mets);
    // The stage's end is worked out after setDuration above, so new trend points are placed by the
    // corrected duration.
    if (edit.row.reading != StageRow::noReading) writeReading(results, edit, stageEndSeconds(protocol, index));
    // Leads outside 0..leadCount - 1 are skipped, since the lead selects which series is written.
    for (const auto& [lead, value] : edit.stLevel)
        if (lead >= 0 && lead < TErgoResultSet::leadCount) results.stLevelPerStage(lead).setValue(index, value);
    for (const auto& [lead, value] : edit.stSlope)
        if (lead >= 0 && lead < TErgoResultSet::leadCount) results.stSlopePerStage(lead).setValue(index, value);
    results.updateMaxima();
}
