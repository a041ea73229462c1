// A stage correction reaches the stage, the series, their maxima and the
// pressure trends of the one stage and reading it stands for, in stage and
// in ramp protocols, and never writes outside a trend.

#include "study/StageEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "study/StageRows.h"

namespace stage_edit_test {

namespace {

using Points = std::vector<std::pair<double, double>>;

// Copies a trend into time and value pairs, so that one comparison covers the number of points,
// their order and their contents.
Points points(const TTrend& trend)
{
    Points result;
    for (int i = 0; i < trend.getCount(); ++i)
        result.emplace_back(trend.getTime(i), trend.getValue(i));
    return result;
}

// Appends a stage at the end; calls therefore have to come in the order in which the stages run.
void addStage(TErgoProtocol& protocol, int phase, double durationSec, bool takeBP, bool visible)
{
    TErgoProtocolStage& stage = protocol.insertStage(protocol.getStageCount());
    stage.setPhase(phase);
    stage.setDuration(durationSec);
    stage.setTakeBP(takeBP);
    stage.setStageVisible(visible);
}

// Rest 60 s, exercise 120 s twice, recovery 90 s, in stage mode; readings
// 0/0 at the rest, 150/85 and 170/90 in exercise, none yet in recovery.
class StageModeEdit : public testing::Test {
protected:
    // Pressure points lie at the ends of their stages: 60 + 120 = 180 s and 180 + 120 = 300 s. The
    // rest reading is 0/0 and has no point, so reading 1 owns the first point of each trend, not
    // the second.
    StageModeEdit()
    {
        TErgoProtocol& protocol = *study.getProtocol();
        protocol.setType(0);
        addStage(protocol, TErgoProtocolStage::REST, 60, true, true);
        addStage(protocol, TErgoProtocolStage::EXERCISE, 120, true, true);
        addStage(protocol, TErgoProtocolStage::EXERCISE, 120, true, true);
        addStage(protocol, TErgoProtocolStage::RECOVERY, 90, true, true);
        // Each row is heart rate, systolic and diastolic. The double product is rate times
        // systolic, 120 * 150 = 18000 and 140 * 170 = 23800, the values the trend gets below. The
        // recovery has no row, so the series end at reading 2.
        const double readings[][3] = {{0, 0, 0}, {120, 150, 85}, {140, 170, 90}};
        for (int r = 0; r < 3; ++r) {
            results().bpmPerStage().setValue(r, readings[r][0]);
            results().sysBpPerStage().setValue(r, readings[r][1]);
            results().diaBpPerStage().setValue(r, readings[r][2]);
            results().dpPerStage().setValue(r, readings[r][0] * readings[r][1]);
            results().metsPerStage().setValue(r, 1.0 + r);
        }
        results().sysBpTrend().add(180, 150);
        results().sysBpTrend().add(300, 170);
        results().diaBpTrend().add(180, 85);
        results().diaBpTrend().add(300, 90);
        results().dpTrend().add(180, 18000);
        results().dpTrend().add(300, 23800);
        // The maxima are taken from the readings first; the peak rate is set afterwards so that
        // 158, above the highest reading of 140, is what each test starts with.
        results().updateMaxima();
        // The heart's peak, between the readings.
        results().maxBpm().setValue(158);
    }

    TErgoResultSet& results() { return *study.getResultSet(); }

    // Builds an edit for a stage that is also a reading. Every stage of this fixture takes a
    // pressure, so the two numbers in the row agree. The duration is the stage's present one, so
    // the edit leaves it alone unless a test changes it. METs are not set here, yet applying the
    // edit writes them too.
    StageEdit editOf(int stage, double systolic, double diastolic)
    {
        StageEdit edit;
        edit.row = {stage, stage};
        edit.durationSec = study.getProtocol()->getStage(stage).getDuration();
        edit.heartRate = 100;
        edit.systolic = systolic;
        edit.diastolic = diastolic;
        edit.doubleProduct = 100 * systolic;
        return edit;
    }

    TErgoStudy study;
};

// The new duration counts when the point is placed: 60 + 120 + 120 + 100 = 400 s, where the old 90
// s would give 390. By the second edit the reading has a pressure, so its point is replaced and
// the trends stay at three points.
TEST_F(StageModeEdit, AReadingThatHadNoPressureGetsItsPointsAtTheStageEndThenASecondEditReplacesThem)
{
    StageEdit edit = editOf(3, 140, 80);
    edit.durationSec = 100;
    applyStageEdit(study, edit);
    EXPECT_EQ(points(results().sysBpTrend()), (Points{{180, 150}, {300, 170}, {400, 140}}));
    EXPECT_EQ(points(results().diaBpTrend()), (Points{{180, 85}, {300, 90}, {400, 80}}));
    EXPECT_EQ(points(results().dpTrend()), (Points{{180, 18000}, {300, 23800}, {400, 14000}}));

    applyStageEdit(study, editOf(3, 145, 75));
    EXPECT_EQ(points(results().sysBpTrend()), (Points{{180, 150}, {300, 170}, {400, 145}}));
    EXPECT_EQ(points(results().diaBpTrend()), (Points{{180, 85}, {300, 90}, {400, 75}}));
    EXPECT_EQ(points(results().dpTrend()), (Points{{180, 18000}, {300, 23800}, {400, 14500}}));
}

TEST_F(StageModeEdit, TheStageAndItsSeriesTakeTheValuesAndEveryMaximumOfTheReadingsFollows)
{
    StageEdit edit = editOf(1, 190, 95);
    edit.durationSec = 4500;
    // The load is given in mph and must read back in either unit: 3.0 * 1.609344 = 4.828032 km/h.
    edit.loads = {{"speed", 3.0, "mph"}, {"incline", 12, "%"}};
    edit.comment = "dolor precordial";
    edit.mets = 11.5;
    edit.heartRate = 165;
    edit.doubleProduct = 165 * 190;
    // Only the ST series named here are written, at stage 1. Slope series 1 is not named and must
    // stay empty.
    edit.stLevel = {{0, -1.5}, {12, -2.5}};
    edit.stSlope = {{0, 2.5}};
    applyStageEdit(study, edit);

    const TErgoProtocolStage& stage = study.getProtocol()->getStage(1);
    EXPECT_EQ(stage.getDuration(), 4500);
    EXPECT_NEAR(stage.getParameter("speed", "mph"), 3.0, 1e-9);
    EXPECT_NEAR(stage.getParameter("speed", "km/h"), 4.828032, 1e-6);
    EXPECT_EQ(stage.getParameter("incline", "%"), 12);
    EXPECT_STREQ(stage.getComment(), "dolor precordial");
    EXPECT_EQ(results().metsPerStage().getValue(1), 11.5);
    EXPECT_EQ(results().sysBpPerStage().getValue(1), 190);
    EXPECT_EQ(results().stLevelPerStage(0).getValue(1), -1.5);
    EXPECT_EQ(results().stLevelPerStage(12).getValue(1), -2.5);
    EXPECT_EQ(results().stSlopePerStage(0).getValue(1), 2.5);
    EXPECT_EQ(results().stSlopePerStage(1).getCount(), 0);
    // A reading's rate is not the heart's peak: the maximum heart rate stays the trend's.
    EXPECT_EQ(results().maxBpm().getValue(), 158);
    EXPECT_EQ(results().maxSysBp().getValue(), 190);
    EXPECT_EQ(results().maxDiaBp().getValue(), 95);
    EXPECT_EQ(results().maxMets().getValue(), 11.5);
    EXPECT_EQ(results().maxDp().getValue(), 165 * 190);
    // VO2 follows the corrected METs as the end of a test sets it.
    EXPECT_DOUBLE_EQ(results().maxVo2().getValue(), 11.5 * 3.5);
    // An earlier reading is replaced in place: its point stays where the test put it.
    EXPECT_EQ(points(results().sysBpTrend()), (Points{{180, 190}, {300, 170}}));
}

// Maxima are worked out afresh from the series, not merely raised. With reading 2 down from 170 to
// 130, the highest pressure is the 150 of reading 1. The edit carries no METs, so the 3 of reading
// 2 goes and the 2 of reading 1 remains, giving a VO2 of 2 * 3.5 = 7. The second edit then
// lengthens the series from three readings to four.
TEST_F(StageModeEdit, LoweringTheHighestValuesLowersTheMaximaAndAReadingPastTheEndGrowsItsSeries)
{
    applyStageEdit(study, editOf(2, 130, 70));
    EXPECT_EQ(results().maxSysBp().getValue(), 150);
    EXPECT_EQ(results().maxMets().getValue(), 2);
    EXPECT_EQ(results().maxVo2().getValue(), 7);

    applyStageEdit(study, editOf(3, 120, 70));
    EXPECT_EQ(results().sysBpPerStage().getCount(), 4);
    EXPECT_EQ(results().sysBpPerStage().getValue(3), 120);
}

TEST_F(StageModeEdit, AShortDoubleProductTrendGetsTheMissingPointInsteadOfAWritePastItsEnd)
{
    // No double product was recorded with the first reading, so "DP_TREND" holds one point to the pressures' two.
    results().dpTrend().clear();
    results().dpTrend().add(300, 23800);
    // Reading 2 owns the second pressure point, but the double product trend has no second point.
    // The value 100 * 175 = 17500 is therefore added at the stage's end, 300 s, and the point
    // already there keeps its 23800.
    applyStageEdit(study, editOf(2, 175, 90));
    EXPECT_EQ(points(results().dpTrend()), (Points{{300, 23800}, {300, 17500}}));
    EXPECT_EQ(points(results().sysBpTrend()), (Points{{180, 150}, {300, 175}}));
}

// Four stages are numbered 0 to 3, so stage 4 is the first one outside. Both halves of the row
// point there, and neither the series nor the trend may grow.
TEST_F(StageModeEdit, AStageOutsideTheProtocolChangesNothing)
{
    StageEdit edit = editOf(1, 190, 95);
    edit.row = {4, 4};
    applyStageEdit(study, edit);
    EXPECT_EQ(results().sysBpPerStage().getCount(), 3);
    EXPECT_EQ(results().sysBpTrend().getCount(), 2);
}

// The ramp rules' ten-minute example: rest, thirty exercise stages of 20 s,
// recovery; readings at stages 0, 9, 18, 27 and 31, visible stages 0, 1, 10, 19, 28 and 31.
class RampEdit : public testing::Test {
protected:
    // Pressure is taken in stages 9, 18 and 27, and the stages after them, 10, 19 and 28, are
    // visible together with stage 1. Only rest and recovery are both, which is what sets the two
    // tables apart.
    RampEdit()
    {
        TErgoProtocol& protocol = *study.getProtocol();
        protocol.setMode(1);
        for (int i = 0; i < 32; ++i) {
            const int phase = i == 0    ? TErgoProtocolStage::REST
                              : i == 31 ? TErgoProtocolStage::RECOVERY
                                        : TErgoProtocolStage::EXERCISE;
            const bool takeBP = i == 0 || i == 31 || (i % 9 == 0);
            const bool visible = i == 0 || i == 31 || (i % 9 == 1);
            addStage(protocol, phase, i == 0 ? 60 : i == 31 ? 300 : 20, takeBP, visible);
        }
        // Only readings 0 to 2 are filled, 130, 140 and 150 systolic, belonging to stages 0, 9 and
        // 18. The trends stay empty.
        for (int r = 0; r < 3; ++r) {
            results().bpmPerStage().setValue(r, 90 + 10 * r);
            results().sysBpPerStage().setValue(r, 130 + 10 * r);
            results().diaBpPerStage().setValue(r, 80);
        }
    }

    TErgoResultSet& results() { return *study.getResultSet(); }

    TErgoStudy study;
};

// The general table lists the stages that take a pressure, numbered as readings in that order. The
// ST table lists the visible stages; one that takes no pressure has reading -1. Stage 31 is in
// both, and its reading is 4 in both because the readings before it are counted even where the
// table skips them.
TEST_F(RampEdit, EachTableWalksToItsOwnStagesAndReadings)
{
    const std::vector<StageRow> general = stageRows(*study.getProtocol(), StageTable::general);
    const std::vector<StageRow> st = stageRows(*study.getProtocol(), StageTable::st);
    auto stagesOf = [](const std::vector<StageRow>& rows) {
        std::vector<int> stages;
        for (const StageRow& row : rows)
            stages.push_back(row.stage);
        return stages;
    };
    auto readingsOf = [](const std::vector<StageRow>& rows) {
        std::vector<int> readings;
        for (const StageRow& row : rows)
            readings.push_back(row.reading);
        return readings;
    };
    EXPECT_EQ(stagesOf(general), (std::vector<int>{0, 9, 18, 27, 31}));
    EXPECT_EQ(readingsOf(general), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(stagesOf(st), (std::vector<int>{0, 1, 10, 19, 28, 31}));
    EXPECT_EQ(readingsOf(st), (std::vector<int>{0, -1, -1, -1, -1, 4}));
    // The start sums the stages before: 60 s of rest and nine of 20 s make 240 s. The end includes
    // the stage itself: 60 + 18 * 20 = 420 s.
    EXPECT_EQ(stageStartSeconds(*study.getProtocol(), 10), 60 + 9 * 20);
    EXPECT_EQ(stageEndSeconds(*study.getProtocol(), 18), 60 + 18 * 20);
}

// The third ST row is stage 10 with reading -1. ST series are indexed by stage, so the value lands
// at 10. Position 2 of the row must not be taken for reading 2, which belongs to stage 18 and
// keeps its 150.
TEST_F(RampEdit, AnSTRowWritesItsOwnStageAndNoReading)
{
    StageEdit edit;
    edit.row = stageRows(*study.getProtocol(), StageTable::st)[2];
    edit.durationSec = 20;
    edit.stLevel = {{3, -1.2}};
    applyStageEdit(study, edit);
    EXPECT_EQ(results().stLevelPerStage(3).getValue(10), -1.2);
    EXPECT_EQ(results().stLevelPerStage(3).getValue(18), 0);
    EXPECT_EQ(results().sysBpPerStage().getValue(2), 150);
    EXPECT_EQ(results().sysBpTrend().getCount(), 0);
}

// Row 2 joins two numberings: the comment goes to stage 18, while pressure and heart rate go to
// entry 2 of their series.
TEST_F(RampEdit, AGeneralRowWritesItsReadingAndItsStage)
{
    StageEdit edit;
    edit.row = stageRows(*study.getProtocol(), StageTable::general)[2];
    edit.durationSec = 20;
    edit.heartRate = 125;
    edit.systolic = 160;
    edit.diastolic = 85;
    edit.comment = "fatiga";
    applyStageEdit(study, edit);
    EXPECT_STREQ(study.getProtocol()->getStage(18).getComment(), "fatiga");
    EXPECT_EQ(results().sysBpPerStage().getValue(2), 160);
    EXPECT_EQ(results().bpmPerStage().getValue(2), 125);
}

TEST_F(StageModeEdit, ValuesThatAreNotFiniteCountAsMissing)
{
    const double inf = std::numeric_limits<double>::infinity();
    // NaN differs from every number, 0 included, so a plain test for zero would take it for a
    // recorded pressure and look for a point to replace. The edit must insert one instead, at 60 +
    // 120 + 0 + 90 = 270 s, ahead of the point at 300.
    results().sysBpPerStage().setValue(3, std::nan(""));
    results().diaBpPerStage().setValue(3, std::nan(""));
    results().metsPerStage().setValue(0, inf);
    study.getProtocol()->getStage(2).setDuration(std::nan(""));
    applyStageEdit(study, editOf(3, 140, 80));
    // The reading had no pressure: its points are inserted in time order at the stage's end, the NaN stage
    // counting 0 s.
    EXPECT_EQ(points(results().sysBpTrend()), (Points{{180, 150}, {270, 140}, {300, 170}}));
    EXPECT_EQ(results().maxSysBp().getValue(), 170);
}

// In a protocol without stages even row 0 is outside, so the pressure in the edit must not create
// a first reading or point.
TEST(StageEditOfAnEmptyStudyTest, NoStagesNoSeriesAndNothingWritten)
{
    TErgoStudy study;
    EXPECT_TRUE(stageRows(*study.getProtocol(), StageTable::st).empty());
    StageEdit edit;
    edit.row = {0, 0};
    edit.systolic = 120;
    applyStageEdit(study, edit);
    EXPECT_EQ(study.getResultSet()->sysBpPerStage().getCount(), 0);
    EXPECT_EQ(study.getResultSet()->sysBpTrend().getCount(), 0);
}

// The rest of -30 s must not pull later stages back, so stage 2 starts at 0 and ends at 45. A
// stage number outside the protocol, here 7, starts at 0 as well.
TEST(StageRowsTest, DurationsOfZeroOrBelowCountAsZeroInStartTimes)
{
    TErgoProtocol protocol;
    addStage(protocol, TErgoProtocolStage::REST, -30, true, true);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 0, true, true);
    addStage(protocol, TErgoProtocolStage::EXERCISE, 45, true, true);
    EXPECT_EQ(stageStartSeconds(protocol, 2), 0);
    EXPECT_EQ(stageEndSeconds(protocol, 2), 45);
    EXPECT_EQ(stageStartSeconds(protocol, 7), 0);
    EXPECT_TRUE(stageRows(TErgoProtocol(), StageTable::general).empty());
}

}  // namespace

}  // namespace stage_edit_test
