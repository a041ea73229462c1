// session-run --show: a study saved in a data folder, opened again through
// the database and printed, as a test's result or a crash's survivor is
// checked from outside.

#include "session-run/SessionTool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "storage/NewUserDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "support/SourceTree.h"
#include "tools/sessionrun/ChildSessionRun.h"
#include "tools/sessionrun/PlannedProtocol.h"
#include "tools/sessionrun/ToolRun.h"

namespace show_study_test {

namespace {

using ::testing::HasSubstr;

class ShowStudyTest : public NewUserDatabase {
protected:
    // A short treadmill test as the manager leaves it: three finished stages
    // and the recovery cut short, two readings, a few beats (one deleted in
    // review), per-beat trends and the stage means of every lead. Saved and
    // closed; returns its number.
    int storeShortTest(int protocolType = TErgoProtocol::TREADMILL, int mode = TErgoProtocol::STAGE)
    {
        if (!database_) database_ = std::make_unique<TVclErgoDatabase>(clock_);
        Ergo::PatientData patient;
        patient.name = "Ana";
        database_->addPatient(patient);
        Ergo::StudyData data = thirteenLeadStudyRecord(TErgoStudy::PROCESSED_STUDY);
        TErgoStudy* study = database_->createStudy(data);

        TErgoProtocol& protocol = *study->getProtocol();
        protocol.setName("Corta");
        protocol.setType(protocolType);
        protocol.setMode(mode);
        appendStages(protocol, {{TErgoProtocolStage::REST, 60, 0, 0, 0},
                                {TErgoProtocolStage::EXERCISE, 180, 2.7, 10, 50},
                                {TErgoProtocolStage::EXERCISE, 95.437, 4, 12, 75},
                                {TErgoProtocolStage::RECOVERY, 30.2, 1.5, 0, 25}});

        TErgoResultSet& results = *study->getResultSet();
        for (const double mets : {1.0, 4.6, 7.05})
            results.metsPerStage().setValue(results.metsPerStage().getCount(), mets);
        for (int lead = 0; lead < 13; ++lead)
            for (int stage = 0; stage < 3; ++stage) {
                results.stLevelPerStage(lead).setValue(stage, -0.1 * (stage + 1) - 0.01 * lead);
                results.stSlopePerStage(lead).setValue(stage, 0.5 * stage + 0.02 * lead);
            }
        const double readings[][4] = {{130, 80, 110, 14300}, {150, 85, 140.4, 21060}};
        for (int r = 0; r < 2; ++r) {
            results.sysBpPerStage().setValue(r, readings[r][0]);
            results.diaBpPerStage().setValue(r, readings[r][1]);
            results.bpmPerStage().setValue(r, readings[r][2]);
            results.dpPerStage().setValue(r, readings[r][3]);
        }
        results.maxBpm().setValue(140.4);
        results.maxSysBp().setValue(150);
        results.maxDiaBp().setValue(85);
        results.maxMets().setValue(7.05);
        results.maxDp().setValue(21060);
        results.maxVo2().setValue(24.675);
        results.predictedMaxBpm().setValue(170);
        results.predictedSubmaxBpm().setValue(145);
        for (const double pulse : {0.25, 0.75})
            results.pacemakerPulses().setValue(results.pacemakerPulses().getCount(), pulse);

        appendSeconds(*study->getSignal(), 3.5);
        // The last beat lies where the document keeps its times to 10 ms only.
        for (const double time : {0.5, 1.3, 2.1, 1234.567})
            addBeat(*study, time);
        study->deleteBeat(2);
        results.bpmTrend().add(0.5, 72);
        results.bpmTrend().add(1.3, 75.25);
        for (int lead = 0; lead < 13; ++lead) {
            // Lead 12 had no measurement on the first beat.
            if (lead != 12) results.stLevelTrend(lead).add(0.5, -0.5 - 0.001 * lead);
            results.stLevelTrend(lead).add(1.3, -0.25);
            results.stLevelTrend(lead).add(1234.567, -1.5 + 0.0005);
        }
        study->getEventList()->addEvent()->setDescription("Fin de etapa 1º Reposo");

        EXPECT_TRUE(database_->saveStudy(study));
        const int number = study->getId();
        EXPECT_TRUE(database_->closeStudy(study));
        return number;
    }

    // The tool on this data folder, the test's own database gone first as a
    // second program would find the folder.
    ToolRun run(std::vector<std::string> arguments)
    {
        database_.reset();
        return runTool(arguments);
    }

    ToolRun show(std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {"--show"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.insert(arguments.end(), {"--data", home_.path()});
        return run(arguments);
    }

    // The rows of the stage table, in order.
    static std::vector<std::vector<std::string>> stageRows(const std::string& text)
    {
        std::vector<std::vector<std::string>> rows;
        for (const auto& row : rowsStartingWith(text, ""))
            if (row.size() > 1 && (row[1] == "REST" || row[1] == "EXERCISE" || row[1] == "RECOVERY"))
                rows.push_back(row);
        return rows;
    }

    // The lines of text whose first cell starts with first, cut into cells.
    static std::vector<std::vector<std::string>> rowsStartingWith(const std::string& text, const std::string& first)
    {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');)
                cells.push_back(cell);
            if (line.ends_with('\t')) cells.push_back("");
            if (!cells.empty() && cells[0].starts_with(first)) rows.push_back(cells);
        }
        return rows;
    }
};

TEST_F(ShowStudyTest, PrintsTheStoredStudyAsTheGoldenText)
{
    storeShortTest();
    // Whatever the user's locale, the numbers have a decimal point.
    const std::string previousLocale = std::setlocale(LC_ALL, nullptr);
    for (const char* commaLocale : {"es_ES.UTF-8", "es_ES.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, commaLocale)) break;
    const ToolRun shown = show();
    std::setlocale(LC_ALL, previousLocale.c_str());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    std::string expected = readFileBytes(sourceTreeFile("tests/tools/sessionrun/golden/short-test.txt"));
    ASSERT_FALSE(expected.empty());
    expected.replace(expected.find("DATA_FOLDER"), 11, dataFolder_);
    EXPECT_EQ(shown.out, expected);
}

// The program itself, started afresh on the folder, as a script runs it.
TEST_F(ShowStudyTest, TheProgramPrintsWhatTheToolPrints)
{
    storeShortTest();
    const ToolRun inProcess = show();
    const std::string program = builtFile("session-run");
    const std::string out = home_.file("out.txt");
    const std::string err = home_.file("err.txt");
    const int status = runInChild([&] {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) return 126;
        ::execl(program.c_str(), program.c_str(), "--show", "--data", home_.path().c_str(),
                static_cast<char*>(nullptr));
        return 127;
    });
    EXPECT_EQ(status, 0) << readFileBytes(err);
    EXPECT_EQ(readFileBytes(out), inProcess.out);
}

TEST_F(ShowStudyTest, StageCaptionsAndTargetsFollowTheProtocolsModeAndType)
{
    struct Case {
        int type;
        int mode;
        std::vector<std::string> captions;
        std::vector<std::string> speedInclineWorkload;  // of the second stage
    };
    const Case cases[] = {
        {TErgoProtocol::TREADMILL,
         TErgoProtocol::STAGE,
         {"1º Reposo", "1º Esfuerzo", "2º Esfuerzo", "1º Recuperación"},
         {"2.7", "10.0", ""}},
        {TErgoProtocol::ERGOMETER,
         TErgoProtocol::RAMP,
         {"Reposo", "Esfuerzo", "Esfuerzo", "Recuperación"},
         {"", "", "50.0"}},
        {TErgoProtocol::GENERIC,
         TErgoProtocol::STAGE,
         {"1º Reposo", "1º Esfuerzo", "2º Esfuerzo", "1º Recuperación"},
         {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int number = storeShortTest(c.type, c.mode);
        const ToolRun shown = show({std::to_string(number)});
        ASSERT_EQ(shown.status, 0) << shown.err;
        const auto rows = stageRows(shown.out);
        std::vector<std::string> captions;
        for (const auto& row : rows)
            captions.push_back(row[0]);
        EXPECT_EQ(captions, c.captions);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 4, rows[1].begin() + 7), c.speedInclineWorkload);
    }
}

TEST_F(ShowStudyTest, TheBeatFileHasOneLinePerValidBeatWithTheTrendsValues)
{
    storeShortTest();
    const std::string beatsFile = home_.file("beats.txt");
    const ToolRun shown = show({"--beats-out", beatsFile});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const auto header = rowsStartingWith(readFileBytes(beatsFile), "time");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].size(), 15u);
    EXPECT_EQ(header[0][2], "st(I)");
    EXPECT_EQ(header[0][14], "st(CM5)");

    const auto beats = rowsStartingWith(readFileBytes(beatsFile), "");
    ASSERT_EQ(beats.size(), 4u) << "the header and the three valid beats";
    const std::vector<std::string> expected[] = {
        {"0.500", "72.0", "-0.500", "-0.501", "-0.502", "-0.503", "-0.504", "-0.505", "-0.506", "-0.507", "-0.508",
         "-0.509", "-0.510", "-0.511", ""},
        {"1.300", "75.2", "-0.250", "-0.250", "-0.250", "-0.250", "-0.250", "-0.250", "-0.250", "-0.250", "-0.250",
         "-0.250", "-0.250", "-0.250", "-0.250"},
        {"1234.567", "", "-1.500", "-1.500", "-1.500", "-1.500", "-1.500", "-1.500", "-1.500", "-1.500", "-1.500",
         "-1.500", "-1.500", "-1.500", "-1.500"},
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(beats[static_cast<std::size_t>(i) + 1], expected[i]) << "beat " << i;
}

// What a crash left is looked at, never changed.
// Every file of the data folder, its bytes and when it was last written.
using FolderSnapshot = std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>>;

FolderSnapshot folderSnapshot(const std::string& folder)
{
    FolderSnapshot files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = {readFileBytes(entry.path().string()), entry.last_write_time()};
    return files;
}

// No file of the folder was written since `before` was taken, nor one made.
void expectFolderAsItWas(const std::string& folder, const FolderSnapshot& before)
{
    const auto after = folderSnapshot(folder);
    for (const auto& [path, file] : before) {
        ASSERT_TRUE(after.contains(path)) << path;
        EXPECT_TRUE(after.at(path) == file) << path << " was written";
    }
    for (const auto& [path, file] : after)
        EXPECT_TRUE(before.contains(path)) << path << " was made";
}

// What a crash left is looked at, never changed: no file of the folder is written, nor one made.
// Even a damaged event file, which a review's close would mend, and an empty
// report file, which a review's open would write, are only read.
TEST_F(ShowStudyTest, ShowingAStudyLeavesItsFilesAsTheyWere)
{
    const int number = storeShortTest();
    database_.reset();
    writeBytes(file(number, ".events"), "<ergoEventList count='1'><event index='0' posi");
    writeBytes(file(number, ".report"), "");
    const auto before = folderSnapshot(dataFolder_);
    const ToolRun shown = show({"--beats-out", home_.file("beats.txt")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_THAT(shown.err, HasSubstr("session-run: the event file " + file(number, ".events") +
                                     " is damaged: EVENTS counts only the events it could read\n"));
    expectFolderAsItWas(dataFolder_, before);
}

// A study document cut short (a crash during its save) is looked at as it is:
// mended in memory where it was cut inside the values of its last value array, with word of the
// cut, and never written back; a document cut elsewhere does not open.
TEST_F(ShowStudyTest, ACutStudyIsShownMendedInMemoryAndLeftAsItWas)
{
    const int number = storeShortTest();
    database_.reset();
    const std::string path = file(number, ".study");
    const std::string whole = readFileBytes(path);
    // A cut is mended where it falls inside the values of the last value array, with the results after it lost.
    const std::size_t lastArray = whole.rfind("<valueArrayResult");
    const std::size_t lastValues = whole.find("<values>", lastArray) + std::string("<values>").size();
    const std::size_t nameAt = whole.find("name=\"", lastArray) + 6;
    const std::string lastName = whole.substr(nameAt, whole.find('"', nameAt) - nameAt);
    const struct {
        std::size_t length;
        bool mended;
    } cuts[] = {{lastValues, true},
                {lastValues + 3, true},
                {whole.find("</values>", lastValues) - 1, true},
                {whole.size() / 2, false},
                {whole.find("<resultSet"), false}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut.length));
        writeBytes(path, whole.substr(0, cut.length));
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
        std::filesystem::remove(dataFolder_ + "/OstrelineZurozidavo.lock");
        const auto before = folderSnapshot(dataFolder_);
        const ToolRun shown = show();
        EXPECT_EQ(shown.status, cut.mended ? 0 : 1) << shown.err;
        if (cut.mended) {
            EXPECT_THAT(shown.err,
                        HasSubstr("El documento del estudio " + std::to_string(number) + " está cortado en el byte " +
                                  std::to_string(cut.length) + ", dentro de los valores de '" + lastName + "'"));
        }
        expectFolderAsItWas(dataFolder_, before);
    }
}

TEST_F(ShowStudyTest, TheStMeasurementIsTheDataFoldersSetting)
{
    storeShortTest();
    for (const auto& [setting, shown] :
         {std::pair{"MANUAL", "st_setting=manual"}, {"auto", "st_setting=auto"}, {"", "st_setting=manual"}}) {
        if (!database_) database_ = std::make_unique<TVclErgoDatabase>(clock_);
        database_->writeConfig("process/STCalc", setting);
        EXPECT_THAT(show().out, HasSubstr(std::string("\t") + shown + "\n")) << setting;
    }
}

// A box the database would show in the program is a line on stderr; the
// notifier of whoever ran the tool is back afterwards.
TEST_F(ShowStudyTest, TheDatabasesNoticesGoToTheErrorStream)
{
    storeShortTest();
    writeBytes(dataFolder_ + "/COLORS", "<colorTable><colorGroup name='x'");
    const ToolRun shown = show();
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_THAT(shown.err, HasSubstr("session-run: Mensaje: "));
    EXPECT_THAT(shown.err, HasSubstr("configuración de colores"));
    EXPECT_EQ(&notifier(), &notices_);
}

TEST_F(ShowStudyTest, TheLargestNumberIsShownUnlessOneIsAsked)
{
    const int first = storeShortTest();
    const int second = storeShortTest(TErgoProtocol::ERGOMETER);
    ASSERT_LT(first, second);

    EXPECT_THAT(show().out, HasSubstr("study=" + std::to_string(second) + "\t"));
    EXPECT_THAT(show({std::to_string(first)}).out, HasSubstr("study=" + std::to_string(first) + "\t"));
}

TEST_F(ShowStudyTest, AStudyThatDoesNotOpenGivesItsErrorAndStatusOne)
{
    const int number = storeShortTest();
    writeBytes(file(number, ".study"), "<ergoStudy version='1' id='1'><patientId>1</pat");
    const std::string beatsFile = home_.file("beats.txt");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--show", "--data", home_.path(), "--beats-out", beatsFile}, "No se pudo abrir el estudio 1"},
        {{"--show", "7", "--data", home_.path()}, "study 7 is not in the study list of " + dataFolder_},
        {{"--show", "--data", home_.file("nowhere")}, "no such folder: " + home_.file("nowhere")},
    };
    for (const Case& c : cases) {
        const ToolRun shown = run(c.arguments);
        EXPECT_EQ(shown.status, 1) << c.message;
        EXPECT_EQ(shown.out, "") << c.message;
        EXPECT_THAT(shown.err, HasSubstr(c.message));
    }
    EXPECT_EQ(readFileBytes(beatsFile), "") << "no beat file for a study that did not open";
}

TEST_F(ShowStudyTest, ABeatFileThatCannotBeWrittenIsAFailure)
{
    storeShortTest();
    const ToolRun shown = show({"--beats-out", home_.file("no/such/folder/beats.txt")});
    EXPECT_EQ(shown.status, 1);
    EXPECT_THAT(shown.err, HasSubstr("no/such/folder/beats.txt"));
}

TEST_F(ShowStudyTest, AnEmptyStudyListHasNoStudyToShow)
{
    const ToolRun shown = show();
    EXPECT_EQ(shown.status, 1);
    EXPECT_THAT(shown.err, HasSubstr("no study in " + dataFolder_));
}

// A folder without a study list holds no study: nothing is built there.
TEST_F(ShowStudyTest, AFolderWithoutAStudyListIsRefusedUntouched)
{
    const std::string empty = home_.file("empty");
    std::filesystem::create_directory(empty);
    const ToolRun shown = run({"--show", "--data", empty});
    EXPECT_EQ(shown.status, 1);
    EXPECT_THAT(shown.err, HasSubstr("no study list in " + empty));
    EXPECT_TRUE(std::filesystem::is_empty(empty));
}

// While the test's database holds the folder, as a running copy of the
// program does, neither a test nor a show may open it.
TEST_F(ShowStudyTest, AFolderHeldByAnotherCopyIsRefusedWithStatusTwo)
{
    storeShortTest();
    ASSERT_TRUE(database_);
    const std::vector<std::string> refused[] = {
        {"--show", "--data", home_.path()},
        {"--speed", "0", "--at", "5:end", "--data", home_.path(), builtRecording()},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const std::string out = home_.file("out.txt");
        const std::string err = home_.file("err.txt");
        EXPECT_EQ(waitChildFor(startSessionRun(arguments, out, err), std::chrono::seconds(60)), 2) << arguments[0];
        EXPECT_EQ(readFileBytes(out), "");
        EXPECT_THAT(readFileBytes(err), HasSubstr("'" + dataFolder_ + "' ya está en uso")) << arguments[0];
    }
    Ergo::StudyData study;
    EXPECT_TRUE(database_->getFirstStudy(study));
    EXPECT_FALSE(database_->getNextStudy(study)) << "the refused test made no study";
}

// Root writes whatever the modes say: what an ordinary user's run makes of a
// data folder it cannot write shows only in a child that has become one.
TEST_F(ShowStudyTest, ATestOnAFolderThatCannotBeWrittenDoesNotStartAndSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a test run as root can become another user for whom the folder is "
                        "read-only";
    storeShortTest();
    database_.reset();
    const std::string err = home_.file("err.txt");
    writeBytes(err, "");
    ::chmod(err.c_str(), 0666);
    for (const std::string& folder : {home_.path(), home_.path() + "/Ulvetta"})
        ::chmod(folder.c_str(), 0755);
    ::chmod(dataFolder_.c_str(), 0555);
    const int status = runInChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 100;
        const ToolRun run = runTool({"--speed", "0", "--at", "5:end", "--data", home_.path(), builtRecording()});
        writeBytes(err, run.err);
        return run.status;
    });
    ::chmod(dataFolder_.c_str(), 0755);
    EXPECT_EQ(status, 2) << readFileBytes(err);
    EXPECT_THAT(readFileBytes(err), HasSubstr("cannot be written"));
}

}  // namespace

}  // namespace show_study_test
