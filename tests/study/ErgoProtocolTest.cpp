/*
 * Checks the exercise protocol and its stages: unit conversion, copying, editing the list of
 * stages, finding a stage by time and computing METs. A stage stores its targets in default units
 * and converts when they are set or read, so the conversion tests come first and later ones build
 * on them. Most protocol tests append stages with one-letter comments and read the letters back as
 * a string, which shows order and identity at once. Out-of-range indexes get special attention,
 * because each operation treats them in its own way: some clamp, some ignore them, some throw and
 * some return 0 or -1.
 */
#include "study/ErgoProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "classification/FailureText.h"
#include "study/ErgoProtocolStage.h"
#include "study/ErgoStudy.h"

namespace ergo_protocol_test {

namespace {

using Stage = TErgoProtocolStage;

// A protocol whose stages carry the given comments (to tell them apart) and durations.
TErgoProtocol protocolOf(const std::vector<std::pair<const char*, double>>& stages)
{
    TErgoProtocol protocol;
    for (const auto& [comment, seconds] : stages) {
        // Inserting at the current count appends a default stage; a smaller index would copy the
        // stage already there. The returned reference is filled in before the next insertion,
        // which might move the stages.
        Stage& stage = protocol.insertStage(protocol.getStageCount());
        stage.setComment(comment);
        stage.setDuration(seconds);
    }
    return protocol;
}

// Joins the comments in stage order, so stages A, B and C read as "ABC" and one comparison covers
// both count and order.
std::string commentsOf(const TErgoProtocol& protocol)
{
    std::string comments;
    for (int i = 0; i < protocol.getStageCount(); ++i)
        comments += protocol.getStage(i).getComment();
    return comments;
}

// The 180.0 is in seconds. Other tests rely on these defaults to tell a fresh stage from a copied
// one.
TEST(ErgoProtocolStageTest, ANewStageRestsForThreeMinutesWithNothingSet)
{
    const Stage stage;
    EXPECT_EQ(stage.getPhase(), Stage::REST);
    EXPECT_EQ(stage.getDuration(), 180.0);
    EXPECT_FALSE(stage.getPrintStage());
    EXPECT_FALSE(stage.getStageVisible());
    EXPECT_FALSE(stage.getTakeBP());
    EXPECT_STREQ(stage.getComment(), "");
    EXPECT_TRUE(stage.getParameters().empty());
    // An absent parameter reads 0 before its units are looked at.
    for (const char* name : {"speed", "incline", "workload", "mets"})
        EXPECT_EQ(stage.getParameter(name, "furlongs"), 0.0) << name;
}

// One quantity seen from both sides: stored is in the default units (km/h, %, watts), working is
// in the units named. Each row serves both directions of conversion.
struct Conversion {
    const char* name;
    const char* units;
    double stored;
    double working;
};

// Parameter and unit names match in any letter case; METs take any unit.
const Conversion conversions[] = {
    {"speed", "km/h", 7.5, 7.5},           {"SPEED", "KM/H", 7.5, 7.5},          {"speed", "mph", 16.09344, 10.0},
    {"Speed", "MPH", 8.04672, 5.0},        {"incline", "%", 12.0, 12.0},         {"workload", "watts", 75.0, 75.0},
    {"workload", "kgm/min", 100.0, 600.0}, {"WorkLoad", "KGM/Min", 25.0, 150.0}, {"mets", "furlongs", 7.0, 7.0},
    {"METS", nullptr, 7.0, 7.0},
};

// For mph the stored value is divided by 1.609344, so 16.09344 km/h reads as 10. For kgm/min it is
// multiplied by 6, so 100 watts read as 600. The opposite conversion must give back the stored
// number.
TEST(ErgoProtocolStageTest, ConvertsBetweenStoredAndWorkingUnits)
{
    for (const Conversion& c : conversions) {
        // Units may be null in a row, and appending a null pointer to a std::string is undefined,
        // hence the substitute text.
        const std::string label = std::string(c.name) + " in " + (c.units != nullptr ? c.units : "(null)");
        EXPECT_DOUBLE_EQ(Stage::convertFromDefaultUnits(c.name, c.stored, c.units), c.working) << label;
        EXPECT_DOUBLE_EQ(Stage::convertToDefaultUnits(c.name, c.working, c.units), c.stored) << label;
    }
    EXPECT_STREQ(Stage::getDefaultUnits("speed"), "km/h");
    EXPECT_STREQ(Stage::getDefaultUnits("Incline"), "%");
    EXPECT_STREQ(Stage::getDefaultUnits("WORKLOAD"), "watts");
}

// A speed typed in mph must reach the treadmill as typed: the mile is
// 1.609344 km both ways.
TEST(ErgoProtocolStageTest, ASpeedSetInMphReadsBackAsTyped)
{
    Stage stage;
    // The conversion happens on setting: the map holds 16.09344 km/h, and reading in mph converts
    // it back to 10.
    stage.setParameter("speed", 10.0, "MPH");
    EXPECT_DOUBLE_EQ(stage.getParameters().at("speed"), 16.09344);
    EXPECT_DOUBLE_EQ(stage.getParameter("speed", "km/h"), 16.09344);
    EXPECT_DOUBLE_EQ(stage.getParameter("speed", "mph"), 10.0);

    stage.setParameter("workload", 600.0, "kgm/min");
    EXPECT_DOUBLE_EQ(stage.getParameter("workload", "watts"), 100.0);
    EXPECT_DOUBLE_EQ(stage.getParameter("workload", "kgm/min"), 600.0);
}

// Sweeps many values because rounding differs from one to the next. The tolerance is relative,
// 1e-12 of the value, so small values are held as strictly as large ones.
TEST(ErgoProtocolStageTest, WorkingUnitsRoundTripWithinRoundingError)
{
    for (double value = 0.1; value < 40.0; value += 0.37) {
        for (const char* units : {"mph", "kgm/min"}) {
            // The first letter decides: "mph" belongs to speed, "kgm/min" to workload.
            const char* name = units[0] == 'm' ? "speed" : "workload";
            const double there = Stage::convertToDefaultUnits(name, value, units);
            EXPECT_NEAR(Stage::convertFromDefaultUnits(name, there, units), value, 1e-12 * value)
                << units << " " << value;
            // The opposite order: the same number is now taken as a stored value, converted out
            // and brought back.
            const double back = Stage::convertFromDefaultUnits(name, value, units);
            EXPECT_NEAR(Stage::convertToDefaultUnits(name, back, units), value, 1e-12 * value) << units << " " << value;
        }
    }
}

// Each text starts with the function that threw it, so the two directions can be told apart. A
// refused workload unit is reported under 'watts', not 'workload'. A null unit is refused for
// speed although METs accept one, and METs have no default unit at all.
TEST(ErgoProtocolStageTest, UnknownParametersAndUnitsThrowTheirTexts)
{
    const std::string from = "TErgoProtocolStage::convertFromDefaultUnits : ";
    const std::string to = "TErgoProtocolStage::convertToDefaultUnits : ";
    const std::string unit = "unidad no reconocida para el parámetro ";
    const std::string parameter = "parámetro no reconocido";
    EXPECT_EQ(failureOf([] { Stage::convertFromDefaultUnits("speed", 1, "m/s"); }), from + unit + "'speed'");
    EXPECT_EQ(failureOf([] { Stage::convertFromDefaultUnits("incline", 1, "degrees"); }), from + unit + "'incline'");
    EXPECT_EQ(failureOf([] { Stage::convertFromDefaultUnits("workload", 1, "hp"); }), from + unit + "'watts'");
    EXPECT_EQ(failureOf([] { Stage::convertFromDefaultUnits("cadence", 1, "rpm"); }), from + parameter);
    EXPECT_EQ(failureOf([] { Stage::convertToDefaultUnits("speed", 1, nullptr); }), to + unit + "'speed'");
    EXPECT_EQ(failureOf([] { Stage::convertToDefaultUnits("incline", 1, ""); }), to + unit + "'incline'");
    EXPECT_EQ(failureOf([] { Stage::convertToDefaultUnits("workload", 1, "kgm"); }), to + unit + "'watts'");
    EXPECT_EQ(failureOf([] { Stage::convertToDefaultUnits(nullptr, 1, "km/h"); }), to + parameter);
    EXPECT_EQ(failureOf([] { Stage::getDefaultUnits("mets"); }),
              "TErgoProtocolStage::getDefaultUnits : parámetro no reconocido");
}

// The conversion must throw before the stored value is touched. After "knots" is refused the stage
// still holds 6.0 km/h, and its map still has a single entry.
TEST(ErgoProtocolStageTest, ARefusedUnitKeepsTheStoredTarget)
{
    Stage stage;
    stage.setParameter("speed", 6.0, "km/h");
    EXPECT_EQ(failureOf([&stage] { stage.setParameter("speed", 4.0, "knots"); }),
              "TErgoProtocolStage::convertToDefaultUnits : unidad no reconocida para el parámetro 'speed'");
    EXPECT_EQ(failureOf([&stage] { stage.getParameter("speed", "knots"); }),
              "TErgoProtocolStage::convertFromDefaultUnits : unidad no reconocida para el parámetro 'speed'");
    EXPECT_EQ(stage.getParameter("speed", "km/h"), 6.0);
    EXPECT_EQ(stage.getParameters().size(), 1U);
}

// Every stage value set here differs from that of a new stage, so a field dropped in copying would
// fall back to its default and be noticed.
void fillEveryField(TErgoProtocol& protocol)
{
    protocol.setType(TErgoProtocol::ERGOMETER);
    protocol.setMode(TErgoProtocol::RAMP);
    protocol.setAutoPrint(true);
    protocol.setName("Rampa 10 W");
    Stage& stage = protocol.insertStage(0);
    stage.setPhase(Stage::RECOVERY);
    stage.setDuration(42.5);
    stage.setPrintStage(true);
    stage.setStageVisible(true);
    stage.setTakeBP(true);
    stage.setComment("enfriamiento");
    stage.setParameter("workload", 25.0, "watts");
    stage.setParameter("mets", 3.0, "");
}

void expectEveryFieldFilled(const TErgoProtocol& protocol)
{
    EXPECT_EQ(protocol.getType(), TErgoProtocol::ERGOMETER);
    EXPECT_EQ(protocol.getMode(), TErgoProtocol::RAMP);
    EXPECT_TRUE(protocol.getAutoPrint());
    EXPECT_STREQ(protocol.getName(), "Rampa 10 W");
    // Asserted before stage 0 is read. In a helper this leaves only the helper, and the calling
    // test goes on.
    ASSERT_EQ(protocol.getStageCount(), 1);
    const Stage& stage = protocol.getStage(0);
    EXPECT_EQ(stage.getPhase(), Stage::RECOVERY);
    EXPECT_EQ(stage.getDuration(), 42.5);
    EXPECT_TRUE(stage.getPrintStage());
    EXPECT_TRUE(stage.getStageVisible());
    EXPECT_TRUE(stage.getTakeBP());
    EXPECT_STREQ(stage.getComment(), "enfriamiento");
    EXPECT_EQ(stage.getParameter("workload", "watts"), 25.0);
    EXPECT_EQ(stage.getParameter("mets", ""), 3.0);
}

// The live test works on a copy of the table's protocol: editing one must
// never show in the other.
TEST(ErgoProtocolTest, CopiesCarryEveryFieldAndStayApart)
{
    TErgoProtocol original;
    fillEveryField(original);
    // This runs the copy constructor, while the assignment to an existing object below runs the
    // assignment operator; both need checking.
    const TErgoProtocol copy = original;
    TErgoProtocol assigned;
    assigned = original;
    original.setName("otro");
    original.getStage(0).setComment("otro");
    original.getStage(0).setParameter("workload", 50.0, "watts");
    // Gives the original a second stage. A copy that shared its list would then fail the check for
    // exactly one stage.
    original.insertStage(0);
    expectEveryFieldFilled(copy);
    expectEveryFieldFilled(assigned);
}

TEST(ErgoProtocolTest, NullTextsAreEmpty)
{
    TErgoProtocol protocol;
    protocol.setName(nullptr);
    EXPECT_STREQ(protocol.getName(), "");
    Stage stage;
    // Set to a real text first, so the check proves that null clears a comment and does not merely
    // leave an empty one alone.
    stage.setComment("x");
    stage.setComment(nullptr);
    EXPECT_STREQ(stage.getComment(), "");
}

// A stage includes its start and excludes its end: A covers 0 up to 180, B 180 up to 300, C 300 up
// to 360. So 180.0 already belongs to B, and 360.0 is past the end and gives -1, as do negative
// times and a protocol without stages.
TEST(ErgoProtocolTest, FindsTheStageRunningAtATime)
{
    const TErgoProtocol protocol = protocolOf({{"A", 180.0}, {"B", 120.0}, {"C", 60.0}});
    const std::pair<double, int> cases[] = {{0.0, 0},   {179.9, 0},  {180.0, 1},  {299.99, 1},
                                            {300.0, 2}, {359.99, 2}, {360.0, -1}, {-0.1, -1}};
    for (const auto& [seconds, stage] : cases)
        EXPECT_EQ(protocol.getStageAtTime(seconds), stage) << seconds;
    EXPECT_EQ(TErgoProtocol().getStageAtTime(0.0), -1);

    // The start is the sum of the durations before the stage: for index 2, 180 + 120 = 300. An
    // index outside the stages gives 0.0, which by itself cannot be told from the start of the
    // first stage.
    const std::pair<int, double> starts[] = {{0, 0.0}, {1, 180.0}, {2, 300.0}, {3, 0.0}, {-1, 0.0}};
    for (const auto& [index, seconds] : starts)
        EXPECT_EQ(protocol.getStageStartTime(index), seconds) << index;
}

TEST(ErgoProtocolTest, InsertingInsideCopiesTheStageThatStoodThere)
{
    TErgoProtocol protocol = protocolOf({{"A", 1.0}, {"B", 2.0}, {"C", 3.0}});
    // The copy takes the index and the old stage moves up: ABC becomes ABBC. Renaming the returned
    // stage gives AXBC, which shows that the reference is to the one at index 1 and that the copy
    // is separate.
    Stage& inserted = protocol.insertStage(1);
    EXPECT_EQ(commentsOf(protocol), "ABBC");
    EXPECT_EQ(inserted.getDuration(), 2.0);
    inserted.setComment("X");
    EXPECT_EQ(commentsOf(protocol), "AXBC");

    // A negative index counts as 0, so the new stage begins as a copy of A before its comment is
    // changed to Z.
    protocol.insertStage(-4).setComment("Z");
    EXPECT_EQ(commentsOf(protocol), "ZAXBC");
}

TEST(ErgoProtocolTest, InsertingPastTheEndAppendsADefaultStage)
{
    TErgoProtocol protocol = protocolOf({{"A", 1.0}, {"B", 2.0}, {"C", 3.0}});
    // Index 7 leaves no gap: with three stages the new one lands at index 3. It has the default
    // 180 seconds, not a copy of C's 3.
    const Stage& appended = protocol.insertStage(7);
    EXPECT_EQ(&appended, &protocol.getStage(3));
    EXPECT_EQ(appended.getDuration(), 180.0);
    EXPECT_STREQ(appended.getComment(), "");
    EXPECT_EQ(protocol.getStageCount(), 4);
}

TEST(ErgoProtocolTest, DeletingIgnoresIndexesOutsideTheStages)
{
    TErgoProtocol protocol = protocolOf({{"A", 1.0}, {"B", 2.0}, {"C", 3.0}});
    protocol.deleteStage(-1);
    // 3 is the first index past the end, the nearest one that must be ignored.
    protocol.deleteStage(3);
    EXPECT_EQ(commentsOf(protocol), "ABC");
    protocol.deleteStage(1);
    EXPECT_EQ(commentsOf(protocol), "AC");
    protocol.clearStages();
    EXPECT_EQ(protocol.getStageCount(), 0);
}

// A negative index is clamped to 0 and one past the end throws. The clamping comes with no
// exception for an empty protocol: -1 becomes 0 there, and as there is no stage 0 it throws as
// well.
TEST(ErgoProtocolTest, GetStageGivesStageZeroBelowAndThrowsBeyond)
{
    const char* outOfRange = "TErgoProtocol::getStage : índice fuera de rango";
    TErgoProtocol protocol = protocolOf({{"A", 1.0}, {"B", 2.0}});
    EXPECT_STREQ(protocol.getStage(-3).getComment(), "A");
    EXPECT_STREQ(protocol.getStage(1).getComment(), "B");
    EXPECT_EQ(failureOf([&protocol] { protocol.getStage(2); }), outOfRange);
    const TErgoProtocol empty;
    EXPECT_EQ(failureOf([&empty] { empty.getStage(0); }), outOfRange);
    EXPECT_EQ(failureOf([&empty] { empty.getStage(-1); }), outOfRange);
}

TEST(ErgoProtocolTest, CountsTheStagesOfAPhase)
{
    TErgoProtocol protocol;
    for (int phase : {Stage::REST, Stage::EXERCISE, Stage::EXERCISE, Stage::EXERCISE, Stage::RECOVERY})
        protocol.insertStage(protocol.getStageCount()).setPhase(phase);
    EXPECT_EQ(protocol.countStagesOfPhase(Stage::REST), 1);
    EXPECT_EQ(protocol.countStagesOfPhase(Stage::EXERCISE), 3);
    EXPECT_EQ(protocol.countStagesOfPhase(Stage::RECOVERY), 1);
    // No stage here has phase 7, and asking for it gives 0, not a failure.
    EXPECT_EQ(protocol.countStagesOfPhase(7), 0);
}

// One row holds all the inputs of a METs computation. The weight is text because it is read from
// the study's information, where the user may have typed anything.
struct MetsCase {
    const char* label;
    int type;
    double speedKmh;
    double inclinePercent;
    double mets;
    double watts;
    const char* weight;
    double expected;
};

// Walking at 3 km/h is 50 m/min; with a 10 % incline, (0.1 * 50 + 1.8 * 50 * 0.10 + 3.5) / 3.5 =
// 5. From 5 km/h the speed factor is 0.2, not 0.1: (0.2 * 83.33 + 3.5) / 3.5 = 5.76. On the
// ergometer, 100 watts at 70 kg give 1500 / (70 * 3.5) = 6.12. A weight that is not a positive
// number as a whole gives 0, though blanks around it and a decimal comma are accepted.
const MetsCase metsCases[] = {
    {"walking uphill", TErgoProtocol::TREADMILL, 3.0, 10.0, 0.0, 0.0, "", 5.0},
    {"5 km/h is running", TErgoProtocol::TREADMILL, 5.0, 0.0, 0.0, 0.0, "", 5.761904761904762},
    {"4.9 km/h is walking", TErgoProtocol::TREADMILL, 4.9, 0.0, 0.0, 0.0, "", (0.1 * 4.9 * 1000.0 / 60.0 + 3.5) / 3.5},
    {"a set METs value wins", TErgoProtocol::TREADMILL, 5.0, 10.0, 7.0, 0.0, "", 7.0},
    {"ergometer", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "70", 6.122448979591836},
    {"weight in blanks", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, " 70 ", 6.122448979591836},
    {"weight followed by text", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "70 kg", 0.0},
    {"decimal weight", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "70.5", 1500.0 / (70.5 * 3.5)},
    {"decimal weight typed with a comma", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "80,5",
     1500.0 / (80.5 * 3.5)},
    {"empty weight", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "", 0.0},
    {"zero weight", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "0", 0.0},
    {"negative weight", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "-70", 0.0},
    {"weight not a number", TErgoProtocol::ERGOMETER, 0.0, 0.0, 0.0, 100.0, "setenta", 0.0},
    {"ECG", TErgoProtocol::ECG, 3.0, 10.0, 7.0, 100.0, "70", 0.0},
    {"generic", TErgoProtocol::GENERIC, 3.0, 10.0, 7.0, 100.0, "70", 0.0},
};

TEST(ErgoProtocolTest, ComputesTheMetsOfAStage)
{
    for (const MetsCase& c : metsCases) {
        TErgoStudy study;
        study.setInfo("patient/weight", c.weight);
        TErgoProtocol protocol;
        protocol.setType(c.type);
        Stage& stage = protocol.insertStage(0);
        stage.setParameter("speed", c.speedKmh, "km/h");
        stage.setParameter("incline", c.inclinePercent, "%");
        // Set in every row, even to 0.0, which must count as no value: the walking row has 0.0
        // here and still gets its METs from speed and incline.
        stage.setParameter("mets", c.mets, "");
        stage.setParameter("workload", c.watts, "watts");
        EXPECT_DOUBLE_EQ(protocol.computeMets(&study, 0), c.expected) << c.label;
    }
}

// The live test asks on every beat, also while its protocol has no stages.
TEST(ErgoProtocolTest, MetsOfAStageTheProtocolCannotResolveAreZero)
{
    TErgoStudy study;
    TErgoProtocol protocol;
    // With no stages getStage would throw for these indexes, but computeMets must answer 0
    // instead.
    for (int index : {-1, 0, 3})
        EXPECT_EQ(protocol.computeMets(&study, index), 0.0) << index;
    // The type stays at its default, which must be one that honours a set METs value, since ECG
    // and generic protocols give 0 whatever the stage holds.
    protocol.insertStage(0).setParameter("mets", 4.0, "");
    protocol.insertStage(1).setParameter("mets", 6.0, "");
    // Negative indexes behave as in getStage, so -2 gives the 4.0 of stage 0, while 2, just past
    // the end, gives 0 and no exception.
    EXPECT_EQ(protocol.computeMets(&study, -2), 4.0);
    EXPECT_EQ(protocol.computeMets(&study, 1), 6.0);
    EXPECT_EQ(protocol.computeMets(&study, 2), 0.0);
}

}  // namespace

}  // namespace ergo_protocol_test
