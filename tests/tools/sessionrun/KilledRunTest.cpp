// session-run as a program of its own, killed (SIGKILL) at a random moment
// of a test: the study it leaves opens, its document holds the stages of the
// last save that completed, and its signal and beat files hold at least what
// that save covered. A few seeded trials here; many more by hand with
// OSTRELINE_KILL_TRIALS=200 (and OSTRELINE_KILL_SEED for another draw).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "storage/EcgHeader.h"
#include "support/Random.h"
#include "support/TempFolder.h"
#include "tools/sessionrun/ChildSessionRun.h"

namespace killed_run_test {

namespace {

// A stage closes at every 4 s of recording up to the end at 60 s: the study is saved 14 times in a run of about
// four seconds (the end's save is the program's own).
constexpr int kStageSeconds = 4;
constexpr int kClosedStages = 15;
// The driver hands the manager at most one second of ECG at a time.
constexpr double kLargestBlockSec = 1.0;
// A beat is recorded, and its trend point stored, within this many seconds of its time.
constexpr double kBeatDelaySec = 5.0;

int fromEnvironment(const char* name, int otherwise)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : otherwise;
}

std::vector<std::string> runArguments(const std::string& dataFolder)
{
    std::vector<std::string> arguments = {"--data", dataFolder, "--protocol", "Bruce modificado", "--monitor", "1"};
    for (int stage = 1; stage <= kClosedStages; ++stage)
        arguments.insert(arguments.end(),
                         {"--at", std::to_string(stage * kStageSeconds) + (stage < kClosedStages ? ":next" : ":end")});
    arguments.push_back(builtRecording());
    return arguments;
}

// The lines of --beats-out: the beat's time and whether the document's trend has its heart rate.
std::vector<std::pair<double, bool>> beatLines(const std::string& path)
{
    std::vector<std::pair<double, bool>> beats;
    std::istringstream in(readFileBytes(path));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        beats.emplace_back(std::stod(line.substr(0, tab)), tab + 1 < line.size() && line[tab + 1] != '\t');
    }
    return beats;
}

// A study killed at that moment: what it holds must agree with its last completed save.
void checkKilledRun(int killAfterMs)
{
    const TempFolder home;
    const pid_t child = startSessionRun(runArguments(home.path()), home.file("out.txt"), home.file("err.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
    ::kill(child, SIGKILL);
    const int status = waitChild(child);
    ASSERT_TRUE(status == -SIGKILL || status == 0) << status << readFileBytes(home.file("err.txt"));

    const std::string beatsOut = home.file("beats.txt");
    const ShownStudy shown({"--show", "--data", home.path(), "--beats-out", beatsOut});
    const bool unlisted = shown.run.err.find("no study in") != std::string::npos ||
                          shown.run.err.find("no study list in") != std::string::npos;
    if (shown.run.status != 0 && unlisted) {
        // Killed before the study was listed (or before the list was made): files it had made so far hold no
        // recorded signal yet.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
            if (entry.path().filename() == "00000001.ecg") {
                EXPECT_LE(std::filesystem::file_size(entry.path()), static_cast<std::uintmax_t>(kEcgHeaderSize));
            }
        }
        return;
    }
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;

    // Stage k closes in the block that brings the recording to k × 4 s or past it, and its save ends before the
    // next block is recorded: a signal longer than that block means the save completed. No stage can close
    // before its time, so the signal covers every stage the document holds.
    int completed = 0;
    int possible = 0;
    for (int stage = 1; stage <= kClosedStages; ++stage) {
        completed += shown.recorded > stage * kStageSeconds + kLargestBlockSec ? 1 : 0;
        possible += shown.recorded >= stage * kStageSeconds ? 1 : 0;
    }
    EXPECT_GE(shown.stages, completed) << shown.run.out;
    EXPECT_LE(shown.stages, possible) << shown.run.out;

    if (shown.stages == 0) return;
    const double lastSave = shown.stages * kStageSeconds;
    const std::vector<std::pair<double, bool>> beats = beatLines(beatsOut);
    ASSERT_FALSE(beats.empty());
    EXPECT_GE(beats.back().first, lastSave - kBeatDelaySec) << "the beat file covers the last save";
    for (const auto& [time, inTrend] : beats) {
        if (time < lastSave - kBeatDelaySec) {
            EXPECT_TRUE(inTrend) << "the beat at " << time;
        }
    }
}

TEST(KilledRunTest, AStudyKilledAtRandomMomentsOpensWithItsLastCompletedSave)
{
    const int trials = fromEnvironment("OSTRELINE_KILL_TRIALS", 3);
    Random random(static_cast<std::uint64_t>(fromEnvironment("OSTRELINE_KILL_SEED", 20)));
    for (int trial = 0; trial < trials; ++trial) {
        const int killAfterMs = random.between(100, 4500);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(killAfterMs) + " ms");
        checkKilledRun(killAfterMs);
    }
}

}  // namespace

}  // namespace killed_run_test
