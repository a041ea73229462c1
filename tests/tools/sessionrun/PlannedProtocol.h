#pragma once
// The stages of a protocol the tests plan, each with its phase, its seconds and every target.

#include <vector>

#include "study/ErgoProtocol.h"

struct PlannedStage {
    int phase;
    double seconds;
    double speed;    // km/h
    double incline;  // %
    double watts;
};

using Plan = std::vector<PlannedStage>;

inline void appendStages(TErgoProtocol& protocol, const Plan& plan)
{
    for (const PlannedStage& planned : plan) {
        TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
        stage.setPhase(planned.phase);
        stage.setDuration(planned.seconds);
        stage.setParameter("speed", planned.speed, "km/h");
        stage.setParameter("incline", planned.incline, "%");
        stage.setParameter("workload", planned.watts, "watts");
    }
}
