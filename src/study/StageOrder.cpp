/*
 * Checks a protocol's stages by moving one index past each phase in turn: rest, then exercise,
 * then recovery, with the order holding only if that walk ends exactly at the stage count.
 */
#include "study/StageOrder.h"

#include "study/ErgoProtocol.h"

namespace {

// The index of the first stage from `from` on that is not of the phase.
int skipPhase(const TErgoProtocol& protocol, int from, int phase)
{
    while (from < protocol.getStageCount() && protocol.getStage(from).getPhase() == phase)
        ++from;
    return from;
}

}  // namespace

bool isStageOrderValid(const TErgoProtocol& protocol)
{
    const int count = protocol.getStageCount();
    if (count == 0 || protocol.getStage(0).getPhase() != TErgoProtocolStage::REST) return false;
    const bool machine =
        protocol.getType() == TErgoProtocol::TREADMILL || protocol.getType() == TErgoProtocol::ERGOMETER;
    if (count == 1) return !machine;
    const int exercise = skipPhase(protocol, 0, TErgoProtocolStage::REST);
    const int recovery = skipPhase(protocol, exercise, TErgoProtocolStage::EXERCISE);
    const int end = skipPhase(protocol, recovery, TErgoProtocolStage::RECOVERY);
    // A phase that comes back stops the walk early: rest, exercise, recovery, rest gives end 3
    // against a count of 4.
    if (end != count || recovery == count) return false;
    return !machine || recovery > exercise;
}
