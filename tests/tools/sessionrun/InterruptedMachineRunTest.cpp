// session-run as a program of its own, driving a treadmill that falls silent,
// interrupted by the operator: the first Ctrl-C says at once how long the
// machine's stop may still take, and a second one ends the program there
// instead of waiting the stop out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "tools/sessionrun/ChildSessionRun.h"
#include "tools/sessionrun/MachineRun.h"

namespace interrupted_machine_run_test {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

class InterruptedMachineRunTest : public MachineRun {
protected:
    void SetUp() override { saveProtocol("Cinta", TErgoProtocol::TREADMILL, kTreadmillPlan); }

    // Polls until done holds or the wait is over; answers done().
    static bool within(std::chrono::seconds wait, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return done();
    }
};

TEST_F(InterruptedMachineRunTest, ASecondInterruptionEndsTheRunWhileASilentMachineIsBeingStopped)
{
    MachineOnPort line(kTrackmaster);
    // The tool opens the folder with a database of its own, at the kinds' own timings.
    database_ = nullptr;
    const std::string out = home_.file("out.txt");
    const std::string err = home_.file("err.txt");
    const pid_t child =
        startSessionRun({"--data", home_.path(), "--speed", "5", "--monitor", "1", "--protocol", "Cinta",
                         "--controller", kTrackmaster.typeName, "--port", line.port(), builtRecording()},
                        out, err, std::nullopt, ChildExit::AbandonsThreads);
    if (!within(120s, [&] { return line.machine().state().running; })) {
        ::kill(child, SIGKILL);
        waitChildFor(child, 10s);
        FAIL() << "the machine never started\n" << readFileBytes(err);
    }
    line.machine().setFault(SimulatedTreadmill::Fault::Silent);

    ::kill(child, SIGINT);
    // Three unanswered attempts of 5.6 s hold the stop long past this wait, however busy the computer.
    const std::string notice = "session-run: stopping the machine (at most 34 s)\n";
    EXPECT_TRUE(within(15s, [&] { return readFileBytes(err).find(notice) != std::string::npos; }))
        << readFileBytes(err);
    ::kill(child, SIGINT);
    EXPECT_EQ(waitChildFor(child, 120s), 1) << readFileBytes(err);
    EXPECT_THAT(readFileBytes(out), Not(HasSubstr("END="))) << "the run went on to its end after the second signal";
    line.machine().switchOff();
}

}  // namespace interrupted_machine_run_test
