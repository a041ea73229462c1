/*
 * Derives table rows and stage times from the protocol afresh on each call, with no state kept
 * between calls.
 */
#include "study/StageRows.h"

#include <limits>

#include "study/ErgoProtocol.h"

namespace {

constexpr int rampMode = 1;

double countedDuration(const TErgoProtocolStage& stage)
{
    // The comparison is false for a NaN as well, so one unusable duration cannot spoil the sums of
    // the stages after it.
    const double duration = stage.getDuration();
    return duration > 0 ? duration : 0.0;
}

}  // namespace

std::vector<StageRow> stageRows(const TErgoProtocol& protocol, StageTable table)
{
    std::vector<StageRow> rows;
    const bool ramp = protocol.getMode() == rampMode;
    int readings = 0;
    for (int i = 0; i < protocol.getStageCount(); ++i) {
        const TErgoProtocolStage& stage = protocol.getStage(i);
        const bool takesReading = stage.getTakeBP();
        if (!ramp)
            rows.push_back({i, i});
        else if (table == StageTable::general ? takesReading : stage.getStageVisible())
            rows.push_back({i, takesReading ? readings : StageRow::noReading});
        // Counted even when the stage got no row: if stages 0, 2 and 3 take readings and stage 2
        // is hidden, the ST row of stage 3 still points to reading 2.
        if (takesReading) ++readings;
    }
    return rows;
}

double stageStartSeconds(const TErgoProtocol& protocol, int stage)
{
    if (stage < 0 || stage >= protocol.getStageCount()) return 0.0;
    double start = 0.0;
    for (int i = 0; i < stage; ++i)
        start += countedDuration(protocol.getStage(i));
    return start;
}

double stageEndSeconds(const TErgoProtocol& protocol, int stage)
{
    if (stage < 0 || stage >= protocol.getStageCount()) return 0.0;
    return stageStartSeconds(protocol, stage) + countedDuration(protocol.getStage(stage));
}

double exerciseStartSeconds(const TErgoProtocol& protocol)
{
    for (int i = 0; i < protocol.getStageCount(); ++i)
        if (protocol.getStage(i).getPhase() == TErgoProtocolStage::EXERCISE) return stageStartSeconds(protocol, i);
    // Infinity puts each finite time before the exercise.
    return std::numeric_limits<double>::infinity();
}
