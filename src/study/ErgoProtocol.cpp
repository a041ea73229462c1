/*
 * Edits a protocol's list of stages, maps times to stages and estimates the METs of a stage. Stage
 * starts are not stored: both time lookups add up durations from stage 0, so a changed duration
 * moves the later stages at once. computeMets picks the estimate by protocol type and reads the
 * targets through getParameter, where one never set counts as 0.
 */
#include "study/ErgoProtocol.h"

#include <algorithm>
#include <utility>

#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "study/ErgoStudy.h"

namespace {

// Below this many metres per minute the walking equation applies.
constexpr double runningSpeed = 83.3333;

double treadmillMets(const TErgoProtocolStage& stage)
{
    // A METs target other than 0 overrides the estimate; an unset one reads as 0 and falls
    // through.
    const double mets = stage.getParameter("mets", "");
    if (mets != 0.0) return mets;
    const double metresPerMinute = stage.getParameter("speed", "km/h") * 1000.0 * (1.0 / 60.0);
    const double grade = stage.getParameter("incline", "%") * 0.01;
    // 4 km/h at 10 % is 66.67 m/min and gives (6.67 + 3.5 + 12) / 3.5, about 6.3 METs. 5 km/h is
    // 83.33333 m/min, just above the limit, and takes the running equation.
    if (metresPerMinute < runningSpeed)
        return (0.1 * metresPerMinute + 3.5 + 1.8 * metresPerMinute * grade) * (1.0 / 3.5);
    return (0.2 * metresPerMinute + 3.5 + 0.9 * metresPerMinute * grade) * (1.0 / 3.5);
}

double ergometerMets(const TErgoProtocolStage& stage, TErgoStudy* study)
{
    if (study == nullptr) return 0.0;
    const double kgmPerMinute = stage.getParameter("workload", "kgm/min");
    const double weight = numbertext::readDecimal(study->getInfo("patient/weight")).value_or(0.0);
    // The negated test also turns away NaN, which weight <= 0.0 would let through.
    if (!(weight > 0.0)) return 0.0;
    return (2.0 * kgmPerMinute + 300.0) / (weight * 3.5);
}

}  // namespace

void TErgoProtocol::setName(const char* name)
{
    name_ = name != nullptr ? name : "";
}

TErgoProtocolStage& TErgoProtocol::insertStage(int index)
{
    const int at = std::clamp(index, 0, getStageCount());
    // Copied out first, since the insertion shifts or reallocates the stages.
    TErgoProtocolStage stage = at < getStageCount() ? stages_[static_cast<std::size_t>(at)] : TErgoProtocolStage();
    return *stages_.insert(stages_.begin() + at, std::move(stage));
}

void TErgoProtocol::deleteStage(int index)
{
    if (index < 0 || index >= getStageCount()) return;
    stages_.erase(stages_.begin() + index);
}

TErgoProtocolStage& TErgoProtocol::getStage(int index)
{
    return const_cast<TErgoProtocolStage&>(std::as_const(*this).getStage(index));
}

const TErgoProtocolStage& TErgoProtocol::getStage(int index) const
{
    const int at = std::max(index, 0);
    if (at >= getStageCount()) throw Exception("TErgoProtocol::getStage : índice fuera de rango");
    return stages_[static_cast<std::size_t>(at)];
}

int TErgoProtocol::countStagesOfPhase(int phase) const
{
    return static_cast<int>(std::count_if(stages_.begin(), stages_.end(), [phase](const TErgoProtocolStage& stage) {
        return stage.getPhase() == phase;
    }));
}

int TErgoProtocol::getStageAtTime(double seconds) const
{
    if (seconds < 0.0) return -1;
    double end = 0.0;
    for (int i = 0; i < getStageCount(); ++i) {
        end += stages_[static_cast<std::size_t>(i)].getDuration();
        // With two stages of 180 s, 180 gives stage 1 and 360 gives -1. A stage of zero length is
        // never returned.
        if (seconds < end) return i;
    }
    return -1;
}

double TErgoProtocol::getStageStartTime(int index) const
{
    if (index < 0 || index >= getStageCount()) return 0.0;
    double start = 0.0;
    for (int i = 0; i < index; ++i)
        start += stages_[static_cast<std::size_t>(i)].getDuration();
    return start;
}

double TErgoProtocol::computeMets(TErgoStudy* study, int stageIndex) const
{
    // The same clamp as in getStage, so -1 means stage 0 and the call below cannot throw.
    if (std::max(stageIndex, 0) >= getStageCount()) return 0.0;
    const TErgoProtocolStage& stage = getStage(stageIndex);
    switch (type_) {
        case TREADMILL:
            return treadmillMets(stage);
        case ERGOMETER:
            return ergometerMets(stage, study);
        default:
            return 0.0;
    }
}
