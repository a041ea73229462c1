// The post-test classification on a few MIT-BIH Arrhythmia Database records,
// through exactly what classify-eval runs (qrs-eval's live detection, then
// the clusterizer and the labelling). The baselines are the figures of the
// first full run; a record fails when a figure falls more than a little
// under its baseline or its class count grows well past it. The full
// 48-record run is classify-eval's, by hand. Skipped when the data is absent.

#include <gtest/gtest.h>

#include <string>

#include "classify-eval/RecordClassification.h"
#include "tools/wfdb/ReferenceData.h"

namespace mit_bih_classification_test {

namespace {

using classifyeval::classifyRecord;
using classifyeval::LabelCounts;
using classifyeval::RecordFigures;

struct Baseline {
    const char* record;
    double ventricularSe;  // percent
    double ventricularPP;
    double supraventricularSe;
    double supraventricularPP;
    int classes;
    double purity;  // percent
};

// 100: atrial premature beats found by the premature-like-normal rule and
// copies of it; 200: frequent ventricular ectopy; 208: ventricular ectopy
// mixed with fusion beats, the lowest purity of the set; 220: atrial
// premature beats in a clean sinus rhythm.
const Baseline kBaselines[] = {
    {"100", 0.00, 0.00, 96.55, 100.00, 27, 100.00},
    {"200", 88.86, 100.00, 0.00, 0.00, 338, 98.37},
    {"208", 71.93, 75.61, 0.00, 0.00, 287, 92.98},
    {"220", 0.00, 0.00, 87.10, 100.00, 55, 99.76},
};

constexpr double kLabelMarginPercent = 2;
constexpr double kPurityMarginPercent = 0.5;

std::string countsOf(const LabelCounts& counts)
{
    return "reference " + std::to_string(counts.referenceBeats) + " found " + std::to_string(counts.foundBeats) +
           " labelled " + std::to_string(counts.labelledBeats) + " right " + std::to_string(counts.rightBeats);
}

class MitBihClassificationTest : public ::testing::TestWithParam<Baseline> {
protected:
    void SetUp() override
    {
        folder_ = referenceDataFolder("mitdb");
        if (folder_.empty()) GTEST_SKIP() << referenceDataAbsent("mitdb");
    }

    std::string folder_;
};

TEST_P(MitBihClassificationTest, StaysAtTheRecordsBaseline)
{
    const Baseline& baseline = GetParam();
    const RecordFigures figures = classifyRecord(folder_ + "/" + baseline.record);
    const LabelCounts& v = figures.ventricular;
    const LabelCounts& s = figures.supraventricular;
    EXPECT_GE(v.sensitivity(), baseline.ventricularSe - kLabelMarginPercent) << countsOf(v);
    EXPECT_GE(v.positivePredictivity(), baseline.ventricularPP - kLabelMarginPercent) << countsOf(v);
    EXPECT_GE(s.sensitivity(), baseline.supraventricularSe - kLabelMarginPercent) << countsOf(s);
    EXPECT_GE(s.positivePredictivity(), baseline.supraventricularPP - kLabelMarginPercent) << countsOf(s);
    EXPECT_GE(figures.purity(), baseline.purity - kPurityMarginPercent)
        << figures.majorityInClasses << " of " << figures.pairedInClasses;
    // Splitting a morphology into many more classes is a regression too.
    EXPECT_LE(figures.classes, baseline.classes + baseline.classes / 10 + 2);
    EXPECT_GT(figures.classes, 0);
}

INSTANTIATE_TEST_SUITE_P(Records, MitBihClassificationTest, ::testing::ValuesIn(kBaselines),
                         [](const auto& info) { return std::string("record") + info.param.record; });

}  // namespace

}  // namespace mit_bih_classification_test
