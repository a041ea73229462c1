// The QRS detector on a few MIT-BIH Arrhythmia Database records, through
// exactly the live path qrs-eval runs: per-record floors a little under what
// the detector reaches, so a change that loses beats shows here. The full
// 48-record run is qrs-eval's, by hand. Skipped when the data is absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "qrs-eval/RecordEvaluation.h"
#include "tools/wfdb/ReferenceData.h"

namespace mit_bih_regression_test {

namespace {

using qrseval::evaluateRecord;
using qrseval::RecordResult;

struct Floor {
    const char* record;
    double sensitivity;  // percent, valid beats
    double positivePredictivity;
};

// 100 and 119: clean (regular and bigeminal); 105: heavy noise; 208:
// frequent ventricular ectopy and fusion; 232: sinus pauses of several
// seconds, each ending with the beat before it.
const Floor kFloors[] = {
    {"100", 99.9, 99.9}, {"105", 98.3, 97.2}, {"119", 99.9, 99.9}, {"208", 99.3, 99.2}, {"232", 99.6, 97.5},
};

// A record through the live path with its own options, evaluated once for every test that reads it.
const RecordResult& liveResult(const std::string& folder, const std::string& record)
{
    static std::map<std::string, RecordResult> evaluated;
    const auto [at, added] = evaluated.try_emplace(record);
    if (added) at->second = evaluateRecord(folder + "/" + record);
    return at->second;
}

class MitBihRegressionTest : public ::testing::TestWithParam<Floor> {
protected:
    void SetUp() override
    {
        folder_ = referenceDataFolder("mitdb");
        if (folder_.empty()) GTEST_SKIP() << referenceDataAbsent("mitdb");
    }

    std::string folder_;
};

TEST_P(MitBihRegressionTest, ValidBeatsStayAboveTheRecordsFloor)
{
    const Floor& floor = GetParam();
    const RecordResult& result = liveResult(folder_, floor.record);
    EXPECT_GT(result.endSec, 1800);
    EXPECT_GE(result.validBeats.sensitivity(), floor.sensitivity)
        << "TP " << result.validBeats.truePositives << " FN " << result.validBeats.falseNegatives;
    EXPECT_GE(result.validBeats.positivePredictivity(), floor.positivePredictivity)
        << "TP " << result.validBeats.truePositives << " FP " << result.validBeats.falsePositives;
}

INSTANTIATE_TEST_SUITE_P(Records, MitBihRegressionTest, ::testing::ValuesIn(kFloors),
                         [](const auto& info) { return std::string("record") + info.param.record; });

// Beats of `a` with no beat of `b` within 0.1 s, away from both ends.
int unmatched(const std::vector<double>& a, const std::vector<double>& b, double endSec)
{
    int count = 0;
    for (double t : a) {
        if (t < 5 || t > endSec - 5) continue;
        const auto near = std::lower_bound(b.begin(), b.end(), t - 0.1);
        if (near == b.end() || *near > t + 0.1) ++count;
    }
    return count;
}

TEST(MitBihStepTest, DetectionStepsOfTwoTenthsAndOfFourSecondsFindTheSameBeats)
{
    // How the signal is cut into detection steps changes the thresholds of
    // each step, but no longer which QRS complexes are found: markers near
    // the end of a step are judged once their neighbours exist.
    const std::string folder = referenceDataFolder("mitdb");
    if (folder.empty()) GTEST_SKIP() << referenceDataAbsent("mitdb");
    qrseval::LiveOptions coarse;
    coarse.stepSec = 4;
    const RecordResult& a = liveResult(folder, "208");
    const RecordResult b = evaluateRecord(folder + "/208", coarse);
    const int differing =
        unmatched(a.validBeatsSec, b.validBeatsSec, a.endSec) + unmatched(b.validBeatsSec, a.validBeatsSec, a.endSec);
    const double perThousand = 1000.0 * differing / (2.0 * static_cast<double>(a.validBeatsSec.size()));
    EXPECT_LE(perThousand, 6.0) << differing << " of " << a.validBeatsSec.size();
}

}  // namespace

}  // namespace mit_bih_regression_test
