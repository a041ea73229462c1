/*
 * Pins the fixed catalogue of 83 named results in a TErgoResultSet, and checks that name lookup,
 * the name walk and the typed accessors agree on it. standardResults builds the expected catalogue
 * for the lookup test, while walk drives the set's own cursor, which getFirstResultName restarts.
 * Other tests cover how TValueArray treats NaN and indexes outside its elements, and how
 * storePeakHeartRate chooses between the trend and the per-stage readings. Negative arguments to
 * TValueArray are tested in one of two ways, depending on NDEBUG.
 */
#include "study/ErgoResultSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace ergo_result_set_test {

namespace {

struct Standard {
    std::string name;
    int kind;
};

// Expected names with their kinds: 8 single values, 6 arrays and 5 trends make 19, and 4 results
// for each of 16 leads add 64, 83 in total.
std::vector<Standard> standardResults()
{
    std::vector<Standard> results;
    for (const char* name : {"PREDICTED_MAX_BPM", "PREDICTED_SUBMAX_BPM", "MAX_BPM", "MAX_SYS_BP", "MAX_DIA_BP",
                             "MAX_METS", "MAX_DP", "MAX_VO2"})
        results.push_back({name, TResult::kValueKind});
    for (const char* name : {"BPM_PER_STAGE", "SYS_BP_PER_STAGE", "DIA_BP_PER_STAGE", "METS_PER_STAGE", "DP_PER_STAGE",
                             "PACEMAKER_PULSES"})
        results.push_back({name, TResult::kValueArrayKind});
    for (const char* name : {"BPM_TREND", "SYS_BP_TREND", "DIA_BP_TREND", "METS_TREND", "DP_TREND"})
        results.push_back({name, TResult::kTrendKind});
    // The literal 16 keeps this list independent of TErgoResultSet::leadCount, which the accessor
    // test loops over.
    for (int lead = 0; lead < 16; ++lead) {
        const std::string suffix = "(" + std::to_string(lead) + ")";
        results.push_back({"STLEVEL_TREND" + suffix, TResult::kTrendKind});
        results.push_back({"STLEVEL_PER_STAGE" + suffix, TResult::kValueArrayKind});
        results.push_back({"STSLOPE_TREND" + suffix, TResult::kTrendKind});
        results.push_back({"STSLOPE_PER_STAGE" + suffix, TResult::kValueArrayKind});
    }
    return results;
}

TEST(ErgoResultSetTest, HoldsEveryStandardResultUntaggedAndUnnamed)
{
    const std::vector<Standard> standards = standardResults();
    // Guards the helper itself: a name dropped from its lists would otherwise go unchecked without
    // a failure.
    ASSERT_EQ(standards.size(), 83U);
    const TErgoResultSet set;
    for (const Standard& standard : standards) {
        const TResult* result = set.getResult(standard.name.c_str());
        // Fatal on purpose, because the next lines dereference the pointer.
        ASSERT_NE(result, nullptr) << standard.name;
        EXPECT_EQ(result->getKind(), standard.kind) << standard.name;
        EXPECT_EQ(result->getTag(), 0) << standard.name;
        EXPECT_STREQ(result->getName(), "") << standard.name;
    }
    // The loop compares kinds with the same constants the code uses; these literals also pin their
    // numeric values, so renumbering the constants fails here.
    EXPECT_EQ(set.getResult("MAX_VO2")->getKind(), 0);
    EXPECT_EQ(set.getResult("PACEMAKER_PULSES")->getKind(), 1);
    EXPECT_EQ(set.getResult("DP_TREND")->getKind(), 4);
}

TEST(ErgoResultSetTest, AnswersNullForAnyOtherName)
{
    // Lookup is an exact match: case, a trailing space, a missing index, a leading zero or a sign
    // each make a different name. Lead indexes run from 0 to 15, so 16 is the first one refused.
    const TErgoResultSet set;
    for (const char* name :
         {"max_bpm", "Max_Bpm", "MAX_BPM ", "", "STLEVEL_TREND(16)", "STLEVEL_PER_STAGE(16)", "STSLOPE_TREND(16)",
          "STSLOPE_PER_STAGE(16)", "STLEVEL_TREND(-1)", "STLEVEL_TREND(01)", "STLEVEL_TREND", "stlevel_trend(0)"})
        EXPECT_EQ(set.getResult(name), nullptr) << name;
    EXPECT_EQ(set.getResult(nullptr), nullptr);
}

// The calls take no position, so the walk is state behind the set and two walks over one set
// cannot be interleaved. Names are copied into strings, which frees the caller from the lifetime
// of the returned pointers.
std::vector<std::string> walk(TErgoResultSet& set)
{
    std::vector<std::string> names;
    for (const char* name = set.getFirstResultName(); name != nullptr; name = set.getNextResultName())
        names.emplace_back(name);
    return names;
}

// The study document and the text dump write the results in this order.
TEST(ErgoResultSetTest, WalksTheNamesInByteOrder)
{
    TErgoResultSet set;
    const std::vector<std::string> names = walk(set);
    ASSERT_EQ(names.size(), 83U);
    const std::vector<std::string> start(names.begin(), names.begin() + 7);
    EXPECT_EQ(start, (std::vector<std::string>{"BPM_PER_STAGE", "BPM_TREND", "DIA_BP_PER_STAGE", "DIA_BP_TREND",
                                               "DP_PER_STAGE", "DP_TREND", "MAX_BPM"}));
    // In byte order the closing parenthesis sorts before the digits and '1' before '2', so (0),
    // (1), (10) to (15) come first and (2) follows them. A numeric sort of the leads would break
    // this order.
    EXPECT_EQ(names[17], "STLEVEL_PER_STAGE(0)");
    EXPECT_EQ(names[18], "STLEVEL_PER_STAGE(1)");
    EXPECT_EQ(names[19], "STLEVEL_PER_STAGE(10)");
    EXPECT_EQ(names.back(), "SYS_BP_TREND");
    // Strictly less, so a duplicate name fails as well as a wrong order.
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0);

    // Past the end the walk keeps answering null instead of wrapping round; a new
    // getFirstResultName is what restarts it.
    EXPECT_EQ(set.getNextResultName(), nullptr);
    EXPECT_EQ(set.getNextResultName(), nullptr);
    EXPECT_EQ(walk(set), names);
}

// The live test writes through the accessors and every reader looks up by
// name: both must reach the same results.
TEST(ErgoResultSetTest, TypedAccessorsReachTheNamedResults)
{
    TErgoResultSet set;
    // Addresses are compared rather than values, so an accessor returning another result of the
    // same kind, or a copy, would fail.
    const std::pair<const char*, TResult*> direct[] = {
        {"PREDICTED_MAX_BPM", &set.predictedMaxBpm()},
        {"PREDICTED_SUBMAX_BPM", &set.predictedSubmaxBpm()},
        {"MAX_BPM", &set.maxBpm()},
        {"MAX_SYS_BP", &set.maxSysBp()},
        {"MAX_DIA_BP", &set.maxDiaBp()},
        {"MAX_METS", &set.maxMets()},
        {"MAX_DP", &set.maxDp()},
        {"MAX_VO2", &set.maxVo2()},
        {"BPM_PER_STAGE", &set.bpmPerStage()},
        {"SYS_BP_PER_STAGE", &set.sysBpPerStage()},
        {"DIA_BP_PER_STAGE", &set.diaBpPerStage()},
        {"METS_PER_STAGE", &set.metsPerStage()},
        {"DP_PER_STAGE", &set.dpPerStage()},
        {"BPM_TREND", &set.bpmTrend()},
        {"SYS_BP_TREND", &set.sysBpTrend()},
        {"DIA_BP_TREND", &set.diaBpTrend()},
        {"METS_TREND", &set.metsTrend()},
        {"DP_TREND", &set.dpTrend()},
        {"PACEMAKER_PULSES", &set.pacemakerPulses()},
    };
    for (const auto& [name, result] : direct)
        EXPECT_EQ(set.getResult(name), result) << name;
    for (int lead = 0; lead < TErgoResultSet::leadCount; ++lead) {
        const std::string suffix = "(" + std::to_string(lead) + ")";
        EXPECT_EQ(set.getResult(("STLEVEL_TREND" + suffix).c_str()), &set.stLevelTrend(lead)) << lead;
        EXPECT_EQ(set.getResult(("STLEVEL_PER_STAGE" + suffix).c_str()), &set.stLevelPerStage(lead)) << lead;
        EXPECT_EQ(set.getResult(("STSLOPE_TREND" + suffix).c_str()), &set.stSlopeTrend(lead)) << lead;
        EXPECT_EQ(set.getResult(("STSLOPE_PER_STAGE" + suffix).c_str()), &set.stSlopePerStage(lead)) << lead;
    }
}

TEST(ValueArrayTest, ReadsZeroForNaNAndOutsideTheElements)
{
    TValueArray values(0, "");
    values.setValue(0, 1.0);
    // The NaN still takes up an element, so the count becomes 3; it is the read that gives 0.0.
    values.setValue(1, std::numeric_limits<double>::quiet_NaN());
    values.setValue(2, 3.0);
    ASSERT_EQ(values.getCount(), 3);
    EXPECT_EQ(values.getValue(0), 1.0);
    EXPECT_EQ(values.getValue(1), 0.0);
    EXPECT_EQ(values.getValue(2), 3.0);
    EXPECT_EQ(values.getValue(3), 0.0);
    EXPECT_EQ(values.getValue(-1), 0.0);
}

TEST(ValueArrayTest, SettingPastTheEndGrowsWithZeros)
{
    TValueArray values(0, "");
    // Index 4 on an empty array makes 5 elements, with 0 to 3 filled with zeros.
    values.setValue(4, 2.5);
    ASSERT_EQ(values.getCount(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(values.getValue(i), 0.0) << i;
    EXPECT_EQ(values.getValue(4), 2.5);

    // Shrinking to 2 cuts off the 2.5 at index 4, and growing to 3 adds a zero at index 2.
    values.resize(2);
    values.resize(3);
    ASSERT_EQ(values.getCount(), 3);
    EXPECT_EQ(values.getValue(2), 0.0);
}

// Readings at 150 and 140 bpm; the heart went higher between them.
TEST(ErgoResultSetTest, TheMaximumHeartRateIsTheTrendsPeakFromTheStartOfExercise)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double none = std::numeric_limits<double>::infinity();  // a protocol without exercise
    // The rule the cases spell out: take the highest rate at or after the start of exercise;
    // without such a point, the highest of the whole trend; without a trend, the highest per-stage
    // reading. In the second case 172 at 30 s lies before 120 s, so 158 wins.
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> trend;
        double exerciseStartSec;
        double expected;
    } cases[] = {
        {"a peak between two readings", {{100, 95}, {200, 152}, {250, 161}, {300, 149}}, 120, 161},
        {"a faster rest before exercise is no peak of the test", {{30, 172}, {200, 158}, {400, 120}}, 120, 158},
        {"the peak in recovery counts", {{200, 150}, {460, 163}}, 120, 163},
        {"a beat at the start of exercise counts", {{120, 166}, {200, 150}}, 120, 166},
        {"no beat since exercise: the whole trend", {{30, 88}, {60, 96}}, 120, 96},
        {"no exercise stage: the whole trend", {{30, 88}, {60, 96}}, none, 96},
        {"points that are no numbers are skipped", {{200, nan}, {230, 155}, {nan, 190}}, 120, 155},
        {"no trend: the highest reading", {}, 120, 150},
    };
    for (const auto& c : cases) {
        TErgoResultSet set;
        // The readings are present in each case, so the two that expect 96 show that a trend
        // outranks them even when it is lower.
        set.bpmPerStage().setValue(0, 150);
        set.bpmPerStage().setValue(1, 140);
        for (const auto& [time, rate] : c.trend)
            set.bpmTrend().add(time, rate);
        set.storePeakHeartRate(c.exerciseStartSec);
        EXPECT_EQ(set.maxBpm().getValue(), c.expected) << c.what;
    }
}

#ifdef NDEBUG
// With NDEBUG, assert compiles to nothing, so the negative arguments reach the code and must leave
// both the count and the elements as they were.
TEST(ValueArrayTest, NegativeIndexesAndCountsChangeNothing)
{
    TValueArray values(0, "");
    values.setValue(1, 2.0);
    values.setValue(-1, 9.0);
    values.resize(-3);
    ASSERT_EQ(values.getCount(), 2);
    EXPECT_EQ(values.getValue(1), 2.0);
}
#else
// The statement of EXPECT_DEATH runs in a child process, so the first abort leaves this array
// usable for the second check.
TEST(ValueArrayDeathTest, NegativeIndexesAndCountsAreAsserted)
{
    TValueArray values(0, "");
    EXPECT_DEATH(values.setValue(-1, 9.0), "");
    EXPECT_DEATH(values.resize(-3), "");
}
#endif

}  // namespace

}  // namespace ergo_result_set_test
