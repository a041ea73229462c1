// session-run as a program of its own, sent SIGINT or SIGTERM in the middle
// of a test: it ends the test as the operator would (the protocol closed, so
// a driven machine is told to stop), saves and prints the study, and exits 1.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "devices/ErgoDevice.h"
#include "devices/ErgoSource.h"
#include "storage/EcgHeader.h"
#include "support/TempFolder.h"
#include "tools/sessionrun/ChildSessionRun.h"

namespace signalled_run_test {

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Polls the study's signal file until it holds that many seconds: the test is under way.
bool recordedAtLeast(const std::string& dataFolder, double seconds, std::chrono::seconds wait)
{
    const std::string signal = dataFolder + "/Ulvetta/OstrelineZurozidavo/00000001.ecg";
    const auto wanted =
        static_cast<std::uintmax_t>(kEcgHeaderSize + seconds * ErgoDevice::kSampleRate * ErgoSource::kSampleBytes);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code absent;
        if (std::filesystem::file_size(signal, absent) >= wanted && !absent) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(SignalledRunTest, ATerminationSignalEndsTheTestAndSavesIt)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        const TempFolder home;
        const pid_t child = startSessionRun({"--data", home.path(), "--speed", "5", "--monitor", "1", builtRecording()},
                                            home.file("out.txt"), home.file("err.txt"));
        ASSERT_TRUE(recordedAtLeast(home.path(), 3, 60s)) << readFileBytes(home.file("err.txt"));
        ::kill(child, signal);
        EXPECT_EQ(waitChildFor(child, 30s), 1) << readFileBytes(home.file("err.txt"));
        EXPECT_THAT(readFileBytes(home.file("out.txt")), HasSubstr("\tEND=interrupted\n"));
        EXPECT_THAT(readFileBytes(home.file("err.txt")), HasSubstr("the test was ended by a termination signal"));

        const ShownStudy shown({"--show", "--data", home.path()});
        ASSERT_EQ(shown.run.status, 0) << shown.run.err;
        EXPECT_GE(shown.stages, 1);
        EXPECT_GE(shown.recorded, 3.0);
    }
}

}  // namespace

}  // namespace signalled_run_test
