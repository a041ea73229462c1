#pragma once
// The results of one study: a fixed set of standard names, created with the
// set and never added to or removed; writers only change their contents.
// Results are reached by name (an ordered map, walked in byte order of the
// names) or, by the live test on every beat, through the typed accessors.
//
// Per-lead results exist for leads 0 to 15; the recording has 13 leads
// (I, II, III, aVR, aVL, aVF, V1 to V6, CM5), so those of 13 to 15 stay empty.

#include <array>
#include <map>
#include <memory>
#include <string>

#include "signal/results/Trend.h"
#include "signal/results/Value.h"
#include "study/ValueArray.h"

class TErgoResultSet {
public:
    static constexpr int leadCount = 16;
    static constexpr int standardResultCount = 83;

    // Creates the standard results, each with tag 0 and an empty own name.
    TErgoResultSet();
    TErgoResultSet(const TErgoResultSet&) = delete;
    TErgoResultSet& operator=(const TErgoResultSet&) = delete;

    // The result of exactly that name; null for any other name and for null.
    TResult* getResult(const char* name) const;
    // The name walk in ascending byte order: the first name (null for an empty
    // set), then each next one, null once every name was given.
    const char* getFirstResultName();
    const char* getNextResultName();

    TValue& predictedMaxBpm() { return *predictedMaxBpm_; }
    TValue& predictedSubmaxBpm() { return *predictedSubmaxBpm_; }
    TValue& maxBpm() { return *maxBpm_; }
    TValue& maxSysBp() { return *maxSysBp_; }
    TValue& maxDiaBp() { return *maxDiaBp_; }
    TValue& maxMets() { return *maxMets_; }
    TValue& maxDp() { return *maxDp_; }
    TValue& maxVo2() { return *maxVo2_; }
    TValueArray& bpmPerStage() { return *bpmPerStage_; }
    TValueArray& sysBpPerStage() { return *sysBpPerStage_; }
    TValueArray& diaBpPerStage() { return *diaBpPerStage_; }
    TValueArray& metsPerStage() { return *metsPerStage_; }
    TValueArray& dpPerStage() { return *dpPerStage_; }
    TTrend& bpmTrend() { return *bpmTrend_; }
    TTrend& sysBpTrend() { return *sysBpTrend_; }
    TTrend& diaBpTrend() { return *diaBpTrend_; }
    TTrend& metsTrend() { return *metsTrend_; }
    TTrend& dpTrend() { return *dpTrend_; }
    TValueArray& pacemakerPulses() { return *pacemakerPulses_; }
    // The pressure, METs and double-product maxima, each the largest of 0 and
    // every entry of its series, then VO2 from the maximal METs (3.5 ml/kg/min
    // per MET). "MAX_BPM" is left alone: it is the heart rate's peak, which
    // the readings' rates miss (storePeakHeartRate).
    void updateMaxima();
    // "MAX_BPM" becomes the highest rate of the heart-rate trend from
    // exerciseStartSec on, the peak the test reached, which mostly falls
    // between two readings. With no trend point from then on, the highest of
    // the whole trend; with no trend point at all, the highest reading's rate.
    // Points that are not finite numbers are no rates.
    void storePeakHeartRate(double exerciseStartSec);
    // lead in [0, leadCount) (asserted in debug builds).
    TTrend& stLevelTrend(int lead);
    TValueArray& stLevelPerStage(int lead);
    TTrend& stSlopeTrend(int lead);
    TValueArray& stSlopePerStage(int lead);

private:
    template <class R>
    R* create(const std::string& name);

    std::map<std::string, std::unique_ptr<TResult>> results_;
    std::map<std::string, std::unique_ptr<TResult>>::const_iterator cursor_;
    TValue* predictedMaxBpm_;
    TValue* predictedSubmaxBpm_;
    TValue* maxBpm_;
    TValue* maxSysBp_;
    TValue* maxDiaBp_;
    TValue* maxMets_;
    TValue* maxDp_;
    TValue* maxVo2_;
    TValueArray* bpmPerStage_;
    TValueArray* sysBpPerStage_;
    TValueArray* diaBpPerStage_;
    TValueArray* metsPerStage_;
    TValueArray* dpPerStage_;
    TTrend* bpmTrend_;
    TTrend* sysBpTrend_;
    TTrend* diaBpTrend_;
    TTrend* metsTrend_;
    TTrend* dpTrend_;
    TValueArray* pacemakerPulses_;
    std::array<TTrend*, leadCount> stLevelTrend_;
    std::array<TValueArray*, leadCount> stLevelPerStage_;
    std::array<TTrend*, leadCount> stSlopeTrend_;
    std::array<TValueArray*, leadCount> stSlopePerStage_;
};
