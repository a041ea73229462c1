// session-run running a whole test: the build's demonstration recording
// replayed unpaced through a short protocol saved into the protocol table,
// the study saved, opened again and printed; and the runs that cannot start.

#include "session-run/TestRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "devices/ErgoDevice.h"
#include "session/ErgoManager.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/NewUserDatabase.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "tools/sessionrun/SessionRunFixture.h"
#include "tools/sessionrun/ToolRun.h"

namespace test_run_test {

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The build's recording through the demonstration transport.
class TestRunTest : public SessionRunFixture {};

// Runs the whole protocol unpaced and checks the printed tables against each other as well as
// against the options. Stage starts must follow from the durations before them, and the recorded
// total must equal their sum.
TEST_F(TestRunTest, TheProtocolRunsToItsEndAndTheReopenedStudyHoldsEveryStage)
{
    // Saved before the run, because --protocol looks the name up in the protocol table.
    saveShortProtocol();
    const ToolRun result = run(
        {"--protocol", "Corta", "--bp", "150/85,130/80", "--st", "manual", "--max-bpm", "180", "--submax-bpm", "150"});
    ASSERT_EQ(result.status, 0) << result.err;

    // Printed keeps one value per key, so a key printed on two lines holds the later one. A key
    // that was not printed makes at() throw, which fails the test.
    const Printed printed(result.out);
    EXPECT_EQ(printed.values.at("protocol"), "Corta");
    EXPECT_EQ(printed.values.at("type"), "ECG");
    EXPECT_EQ(printed.values.at("st"), "manual");
    // Seconds per stage, 150 in all.
    const double planned[] = {45, 60, 45};
    ASSERT_EQ(printed.stages.size(), 3u) << result.out;
    // Sums the printed durations, not the planned ones, so the 1 s tolerance does not build up
    // from stage to stage. If rest printed 45.4, exercise would be expected at 45.4 and recovery
    // near 105.4. After the loop it holds the whole length, which RECORDED is compared with.
    double start = 0;
    for (int stage = 0; stage < 3; ++stage) {
        const std::vector<std::string>& row = printed.stages[stage];
        EXPECT_NEAR(std::stod(row[2]), start, 1) << "stage " << stage;
        EXPECT_NEAR(std::stod(row[3]), planned[stage], 1) << "stage " << stage;
        start += std::stod(row[3]);
    }
    EXPECT_EQ(printed.stages[1][1], "EXERCISE");

    // One reading per stage; the rest stage declines its own.
    ASSERT_EQ(printed.readings.size(), 3u) << result.out;
    // The --bp values are used up in order by the stages that take a reading. Rest stays at 0/0,
    // so 150/85 falls to the second stage and 130/80 to the third.
    const std::string pressures[][2] = {{"0", "0"}, {"150", "85"}, {"130", "80"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(printed.readings[r][1], pressures[r][0]) << "reading " << r;
        EXPECT_EQ(printed.readings[r][2], pressures[r][1]) << "reading " << r;
    }
    // The highest systolic of the three readings 0, 150 and 130, not the last one taken.
    EXPECT_EQ(printed.values.at("MAX_SYS_BP"), "150");
    EXPECT_EQ(printed.values.at("PREDICTED_MAX_BPM"), "180");
    EXPECT_EQ(printed.values.at("PREDICTED_SUBMAX_BPM"), "150");
    EXPECT_EQ(printed.values.at("STAGES"), "3");
    EXPECT_NEAR(std::stod(printed.values.at("RECORDED")), start, 1);
    // The count stands before the slash. 150 s at 70 bpm gives about 175 beats, so the limit of
    // 100 leaves room for a few that are missed.
    const std::string beats = printed.values.at("BEATS");
    EXPECT_GT(std::stoi(beats.substr(0, beats.find('/'))), 100) << "the recording runs at 70 bpm and more";
}

TEST_F(TestRunTest, ScriptedCommandsMoveOnAndEndTheProtocolEarly)
{
    saveShortProtocol();
    // Command times count from the start of the test, not of the stage: next at 20 closes the
    // first stage after 20 s, and end at 50 closes the second after 30 s. The third stage never
    // starts, so it has no row.
    const ToolRun result = run({"--protocol", "Corta", "--at", "20:next", "--at", "50:end"});
    ASSERT_EQ(result.status, 0) << result.err;

    const Printed printed(result.out);
    ASSERT_EQ(printed.stages.size(), 2u) << result.out;
    EXPECT_NEAR(std::stod(printed.stages[0][3]), 20, 1);
    EXPECT_NEAR(std::stod(printed.stages[1][3]), 30, 1);
    EXPECT_EQ(printed.values.at("STAGES"), "2");
    EXPECT_NEAR(std::stod(printed.values.at("RECORDED")), 50, 1);
}

TEST_F(TestRunTest, ABuiltInProtocolEndedByCommandsShowsTheSameTablesAfterwards)
{
    // Without --protocol the run takes Bruce. The recovery command at 10 s goes straight from rest
    // to recovery, so the exercise stages leave no rows and recovery is the second one.
    const ToolRun result = run({"--at", "10:recovery", "--at", "25:end"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Printed printed(result.out);
    EXPECT_EQ(printed.values.at("protocol"), "Bruce");
    ASSERT_EQ(printed.stages.size(), 2u) << result.out;
    EXPECT_EQ(printed.stages[1][1], "RECOVERY");

    // The saved study shows the same tables from outside.
    const ToolRun shown = runTool({"--show", "--data", home_.path()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // A run adds where in the recording it started and how it ended, and names the ST measurement it used where
    // a stored study shows today's setting; the rest is the same.
    std::string tables = std::regex_replace(result.out, std::regex("\tst="), "\tst_setting=");
    // Each pattern takes the tab before its field, so the fields left over stay separated by
    // single tabs. Only END=completed is removed: a run that ended in another way would keep its
    // END field and fail the comparison.
    for (const std::regex& runOnly : {std::regex("\tstart_frame=[0-9]+"), std::regex("\tEND=completed")})
        tables = std::regex_replace(tables, runOnly, "");
    // Shows that at least one replacement matched.
    EXPECT_NE(tables, result.out);
    EXPECT_EQ(shown.out, tables);
}

TEST_F(TestRunTest, TheDisplayFiltersOnTheTestRunsAsWithoutThem)
{
    const ToolRun result = run({"--display", "--at", "30:end"});
    ASSERT_EQ(result.status, 0) << result.err;
    const Printed printed(result.out);
    ASSERT_EQ(printed.stages.size(), 1u) << result.out;
    // Compared as text, without the 1 s tolerance used elsewhere: filtering must not move the end
    // of the test by even a millisecond.
    EXPECT_EQ(printed.values.at("RECORDED"), "30.000");
    // Filtered as the live window reads them, from before the start to the end.
    std::smatch filtered;
    ASSERT_TRUE(
        std::regex_search(result.err, filtered, std::regex("session-run: ([0-9.]+) s of ECG filtered for display\n")))
        << result.err;
    // At least 30 s and not exactly 30, because the signal read before the test starts is filtered
    // too.
    EXPECT_GE(std::stod(filtered[1].str()), 30.0);
    EXPECT_THAT(run({"--at", "30:end"}).err, Not(HasSubstr("filtered for display")));
}

// As after a live test in the main window: the saved study holds its beats classified, grouped into morphologies
// when the setting asks for it and every valid beat unclassified when it does not, so the review counts them.
TEST_F(TestRunTest, TheSavedStudyHoldsItsBeatsClassifiedAsTheMainWindowClassifiesThem)
{
    struct Case {
        const char* setting;
        bool grouped;
    };
    // Lets go of the fixture's database, since the tool and the loop below open the same folder
    // themselves.
    database_ = nullptr;
    // Each pass saves one study, so the first run's is opened as number 1 and the second's as
    // number 2.
    int studyNumber = 0;
    for (const Case& c : {Case{"0", false}, Case{"1", true}}) {
        // The temporary database is destroyed at the end of this statement, so the setting is
        // written and the folder closed before the run opens it.
        TVclErgoDatabase(clock_).writeConfig("show/classification", c.setting);
        const ToolRun result = run({"--at", "90:end"});
        ASSERT_EQ(result.status, 0) << result.err;
        ++studyNumber;
        EXPECT_EQ(result.err.find("session-run: classifying the beats: ") != std::string::npos, c.grouped)
            << result.err;

        TVclErgoDatabase database(clock_);
        TErgoStudy* study = database.openStudy(studyNumber);
        ASSERT_NE(study, nullptr);
        // Counted from the beat list itself, to have totals that do not depend on the
        // classification. An id for which getBeat returns false counts in neither.
        int valid = 0;
        int invalid = 0;
        TBeat beat;
        for (int id = 0; id < study->getBeatList()->getCount(); ++id)
            if (study->getBeatList()->getBeat(id, beat)) ++(beat.isValid() ? valid : invalid);
        // 90 s at 70 bpm is about 105 beats. The check also keeps the sums below from agreeing on
        // an empty study.
        ASSERT_GT(valid, 80) << "90 s at 70 bpm and more";
        TBeatClassification& classes = *study->getBeatClassification();
        const int grouped = classes.countBeats("");
        EXPECT_EQ(grouped > 0, c.grouped) << c.setting;
        EXPECT_EQ(classes.getClassCount() > 0, c.grouped) << c.setting;
        // Each valid beat must be either in a morphology or unclassified, with none lost or
        // counted twice. With the setting at 0 nothing is grouped, so the unclassified class alone
        // must reach the total.
        EXPECT_EQ(grouped + classes.getUnclassifiedClass()->getBeatCount(), valid) << c.setting;
        EXPECT_EQ(classes.getDiscardedClass()->getBeatCount(), invalid) << c.setting;
        // Closed while the database that opened it still exists, as both go at the end of the
        // pass.
        database.closeStudy(study);
    }
}

TEST_F(TestRunTest, RecordingsThatCannotStartATestGiveTheirReason)
{
    std::string otherUnit = recordingStart(200);
    // The first byte of a recording identifies the unit. Changing only that byte leaves the frames
    // usable, so the refusal can come only from the identification.
    otherUnit[0] = static_cast<char>(ErgoDevice::DEVICE_ID + 1);
    const struct {
        std::string recording;
        std::string message;
    } cases[] = {
        {home_.file("none.bin"), "is missing, unreadable or empty"},
        {recordingFile("empty.bin", ""), "is missing, unreadable or empty"},
        {recordingFile("other.bin", otherUnit),
         "El dispositivo de adquisición no se corresponde con el software que está ejecutando."},
    };
    for (const auto& c : cases) {
        const ToolRun result = run({}, c.recording);
        // Status 2 is a run refused before it starts, with nothing on the output. An acquisition
        // failure gives 1 and still prints its tables, as the next tests check.
        EXPECT_EQ(result.status, 2) << c.recording;
        EXPECT_THAT(result.err, HasSubstr(c.message)) << c.recording;
        EXPECT_EQ(result.out, "") << c.recording;
    }
}

TEST_F(TestRunTest, AnAcquisitionFailureEndsTheTestWithTheStagesRunSoFar)
{
    saveShortProtocol();
    // Half a minute of frames, then more garbage than the frame layer resynchronises over.
    const std::string failing = recordingFile("failing.bin", recordingStart(30000) + std::string(200, '\xFF'));
    // Paced, so the frames before the failure are processed before the source reports it.
    const ToolRun result = run({"--protocol", "Corta", "--speed", "10"}, failing);
    EXPECT_EQ(result.status, 1) << result.err;
    const std::string text = TErgoManager::kCommunicationErrorText;
    // Asserted first, because find and rfind would also agree, both at npos, if the text were
    // absent.
    ASSERT_THAT(result.err, HasSubstr(text));
    EXPECT_EQ(result.err.find(text), result.err.rfind(text)) << "reported once";

    const Printed printed(result.out);
    ASSERT_EQ(printed.stages.size(), 1u) << result.out;
    EXPECT_LT(std::stod(printed.stages[0][3]), 30) << "the rest stage closed at the failure";
    EXPECT_EQ(printed.values.at("STAGES"), "1");
}

TEST_F(TestRunTest, FramesWithoutAValidTagFailBeforeTheTestStarts)
{
    // The identification byte is right, so the unit is accepted and the failure comes from the
    // frames. That is why the status is 1 and a table with no stages is printed, unlike a refused
    // recording.
    const std::string garbage = recordingFile(
        "garbage.bin", std::string(1, static_cast<char>(ErgoDevice::DEVICE_ID)) + std::string(2200, '\xFF'));
    const ToolRun result = run({}, garbage);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr(TErgoManager::kCommunicationErrorText));
    EXPECT_THAT(result.out, HasSubstr("STAGES=0"));
}

TEST_F(TestRunTest, TheTestControllerIsDrivenThroughTheStagesAndAPause)
{
    // Rest runs to 5 s, the first exercise stage to 10 s, the pause to 15 s, and the test ends at
    // 20 s.
    const ToolRun result = run({"--controller", "testController", "--port", "COM1", "--at", "5:next", "--at",
                                "10:pause", "--at", "15:resume", "--at", "20:end"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Its boxes reach the run's messages, in order: Bruce's rest, its first exercise stage, speed 0 while
    // paused, the targets again on resuming, and the stop at the end.
    std::vector<std::string> boxes;
    // Keeps what follows the nine characters of "Mensaje: " and skips the other lines, so progress
    // messages do not disturb the comparison.
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t at = line.find("Mensaje: "); at != std::string::npos)
            boxes.push_back(line.substr(at + 9));
    // The whole list is compared, so a repeated, missing or swapped command fails. Pausing sets
    // only the speed to 0; the slope is sent again at its 10 %.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Equipo de prueba conectado: no hay ninguna cinta ni bicicleta detrás.",
                                               "Equipo de prueba en marcha.", "Velocidad fijada en 0 km/h.",
                                               "Inclinación fijada en 0 %.", "Velocidad fijada en 2,7 km/h.",
                                               "Inclinación fijada en 10 %.", "Velocidad fijada en 0 km/h.",
                                               "Inclinación fijada en 10 %.", "Velocidad fijada en 2,7 km/h.",
                                               "Inclinación fijada en 10 %.", "Equipo de prueba detenido."}));
}

TEST_F(TestRunTest, AControllerTheFactoryRefusesDoesNotStartATest)
{
    const ToolRun result = run({"--controller", "ningunaCinta", "--port", "COM1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("El controlador especificado es inválido"));
    EXPECT_EQ(result.out, "");
}

TEST_F(TestRunTest, AnUnknownProtocolListsTheAvailableOnes)
{
    // The refusal must name what was asked for and offer the built-in protocols, quoted as they
    // are to be typed.
    const ToolRun result = run({"--protocol", "Ninguno"});
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr("no protocol \"Ninguno\""));
    EXPECT_THAT(result.err, HasSubstr("\"Bruce\""));
}

TEST_F(TestRunTest, WithoutADataFolderTheRunUsesATemporaryOneAndRemovesIt)
{
    // Calls runTool directly with no --data among the arguments, so the tool has to make its own
    // folder.
    const ToolRun result = runTool({"--speed", "0", "--monitor", "1", "--at", "15:end", builtRecording()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string announced = "data folder ";
    const std::size_t at = result.err.find(announced);
    ASSERT_NE(at, std::string::npos) << result.err;
    // The path runs from the announcement to the next space, so this works only for a temporary
    // path without spaces.
    const std::string folder =
        result.err.substr(at + announced.size(), result.err.find(' ', at + announced.size()) - at - announced.size());
    // Checked after the run has returned, when the folder must already be gone.
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

}  // namespace

}  // namespace test_run_test
