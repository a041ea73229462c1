/*
 * Builds the fixed set of study results and derives the maxima from the series. The map owns each
 * result and the typed members point at the same objects, so a value written through an accessor
 * is the one getResult finds by name. The pointers stay good because entries are never removed.
 * updateMaxima and storePeakHeartRate read the series and trends as they stand, so they must run
 * again after those change.
 */
#include "study/ErgoResultSet.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <string>

namespace {

// Lead 10 gives "STLEVEL_TREND(10)", which the name walk returns before "STLEVEL_TREND(2)", as
// bytes are compared and not numbers.
std::string leadName(const char* prefix, int lead)
{
    return std::string(prefix) + "(" + std::to_string(lead) + ")";
}

// Starts at 0, so an empty or all-negative series gives 0. A NaN entry is passed over, since
// result < NaN is false.
double largest(const TValueArray& values)
{
    double result = 0;
    for (int i = 0; i < values.getCount(); ++i)
        result = std::max(result, values.getValue(i));
    return result;
}

}  // namespace

// Each name must be new: emplace adds nothing for one already there, and the returned pointer
// would outlive its result.
template <class R>
R* TErgoResultSet::create(const std::string& name)
{
    auto result = std::make_unique<R>(0, "");
    R* typed = result.get();
    results_.emplace(name, std::move(result));
    return typed;
}

// results_ is declared before the pointers and so is ready when these initialisers call create.
// They add 19 results and the loop adds 4 for each of 16 leads, 83 in all.
TErgoResultSet::TErgoResultSet()
    : predictedMaxBpm_(create<TValue>("PREDICTED_MAX_BPM")),
      predictedSubmaxBpm_(create<TValue>("PREDICTED_SUBMAX_BPM")),
      maxBpm_(create<TValue>("MAX_BPM")),
      maxSysBp_(create<TValue>("MAX_SYS_BP")),
      maxDiaBp_(create<TValue>("MAX_DIA_BP")),
      maxMets_(create<TValue>("MAX_METS")),
      maxDp_(create<TValue>("MAX_DP")),
      maxVo2_(create<TValue>("MAX_VO2")),
      bpmPerStage_(create<TValueArray>("BPM_PER_STAGE")),
      sysBpPerStage_(create<TValueArray>("SYS_BP_PER_STAGE")),
      diaBpPerStage_(create<TValueArray>("DIA_BP_PER_STAGE")),
      metsPerStage_(create<TValueArray>("METS_PER_STAGE")),
      dpPerStage_(create<TValueArray>("DP_PER_STAGE")),
      bpmTrend_(create<TTrend>("BPM_TREND")),
      sysBpTrend_(create<TTrend>("SYS_BP_TREND")),
      diaBpTrend_(create<TTrend>("DIA_BP_TREND")),
      metsTrend_(create<TTrend>("METS_TREND")),
      dpTrend_(create<TTrend>("DP_TREND")),
      pacemakerPulses_(create<TValueArray>("PACEMAKER_PULSES"))
{
    for (int lead = 0; lead < leadCount; ++lead) {
        stLevelTrend_[lead] = create<TTrend>(leadName("STLEVEL_TREND", lead));
        stLevelPerStage_[lead] = create<TValueArray>(leadName("STLEVEL_PER_STAGE", lead));
        stSlopeTrend_[lead] = create<TTrend>(leadName("STSLOPE_TREND", lead));
        stSlopePerStage_[lead] = create<TValueArray>(leadName("STSLOPE_PER_STAGE", lead));
    }
    // Until getFirstResultName starts a walk, getNextResultName gives null.
    cursor_ = results_.end();
}

TResult* TErgoResultSet::getResult(const char* name) const
{
    if (name == nullptr) return nullptr;
    const auto found = results_.find(name);
    return found != results_.end() ? found->second.get() : nullptr;
}

const char* TErgoResultSet::getFirstResultName()
{
    // The set has a single cursor, so starting a second walk restarts one under way.
    cursor_ = results_.begin();
    return getNextResultName();
}

const char* TErgoResultSet::getNextResultName()
{
    if (cursor_ == results_.end()) return nullptr;
    const char* name = cursor_->first.c_str();
    ++cursor_;
    return name;
}

void TErgoResultSet::updateMaxima()
{
    constexpr double vo2PerMet = 3.5;
    maxSysBp_->setValue(largest(*sysBpPerStage_));
    maxDiaBp_->setValue(largest(*diaBpPerStage_));
    maxMets_->setValue(largest(*metsPerStage_));
    maxDp_->setValue(largest(*dpPerStage_));
    // Needs the METs maximum set above: 10 METs give 35.
    maxVo2_->setValue(maxMets_->getValue() * vo2PerMet);
}

void TErgoResultSet::storePeakHeartRate(double exerciseStartSec)
{
    std::optional<double> sinceExercise;
    std::optional<double> overall;
    for (int i = 0; i < bpmTrend_->getCount(); ++i) {
        const double rate = bpmTrend_->getValue(i);
        // A NaN taken as the first rate would stay, because no later rate compares greater.
        if (!std::isfinite(rate)) continue;
        overall = std::max(overall.value_or(rate), rate);
        if (bpmTrend_->getTime(i) >= exerciseStartSec) sinceExercise = std::max(sinceExercise.value_or(rate), rate);
    }
    // With points (30 s, 150), (90 s, 120) and (120 s, 140), a start at 60 s gives 140 and one at
    // 200 s gives 150.
    maxBpm_->setValue(sinceExercise.value_or(overall.value_or(largest(*bpmPerStage_))));
}

// The constructor fills all 16 slots, so leads 13 to 15 give a result object too.
TTrend& TErgoResultSet::stLevelTrend(int lead)
{
    assert(lead >= 0 && lead < leadCount);
    return *stLevelTrend_[static_cast<std::size_t>(lead)];
}

TValueArray& TErgoResultSet::stLevelPerStage(int lead)
{
    assert(lead >= 0 && lead < leadCount);
    return *stLevelPerStage_[static_cast<std::size_t>(lead)];
}

TTrend& TErgoResultSet::stSlopeTrend(int lead)
{
    assert(lead >= 0 && lead < leadCount);
    return *stSlopeTrend_[static_cast<std::size_t>(lead)];
}

TValueArray& TErgoResultSet::stSlopePerStage(int lead)
{
    assert(lead >= 0 && lead < leadCount);
    return *stSlopePerStage_[static_cast<std::size_t>(lead)];
}
