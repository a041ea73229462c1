/*
 * Checks when a supervised run counts as ended and which reason it then reports. Scripted blocks
 * go in order through watch(), and end() is read after them. The second test mixes commanded ends,
 * a failed acquisition and a signal flag, to show that a reason once set is not replaced.
 */
#include "headless-session/RunSupervisor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace run_supervisor_test {

namespace {

// One block as the detecting manager reports it: seconds of ECG received, protocol started, recording time.
struct Block {
    double received;
    bool started;
    double recordingTime;
};

// The supervisor comes by value, so the cases share no state; end() is asked once, after the last
// block.
std::optional<RunEnd> watched(const std::vector<Block>& blocks, RunSupervisor supervisor = RunSupervisor())
{
    for (const Block& b : blocks)
        supervisor.watch(b.received, b.started, b.recordingTime);
    return supervisor.end();
}

TEST(RunSupervisor, EndsOnNoBeatAndOnAStalledRecordingOnly)
{
    struct Case {
        const char* what;
        std::vector<Block> blocks;
        std::optional<RunEnd> expected;
    };
    // A stall counts from the block where the recording time last changed: 38.9 - 10 = 28.9 s goes
    // on, 40 - 10 = 30 s ends. In the healing case 35 - 10 = 25 and 60 - 36 = 24 both stay below
    // 30.
    const Case cases[] = {
        {"59 s without a beat", {{1, false, 0}, {59.9, false, 0}}, std::nullopt},
        {"60 s without a beat", {{1, false, 0}, {60, false, 0}}, RunEnd::NoBeat},
        {"a beat at 50 s, then recording", {{50, false, 0}, {70, true, 20}, {200, true, 150}}, std::nullopt},
        {"recording time still for 29 s", {{10, true, 5}, {20, true, 5}, {38.9, true, 5}}, std::nullopt},
        {"recording time still for 30 s", {{10, true, 5}, {20, true, 5}, {40, true, 5}}, RunEnd::Stalled},
        {"a stall that heals", {{10, true, 5}, {35, true, 5}, {36, true, 6}, {60, true, 6}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watched(c.blocks), c.expected) << c.what;
}

TEST(RunSupervisor, TheFirstEndStandsAndASignalEndsTheRun)
{
    RunSupervisor beforeABeat;
    beforeABeat.endCommanded(false);
    EXPECT_EQ(beforeABeat.end(), RunEnd::NoBeat) << "a test ended before any beat never began";

    RunSupervisor commanded;
    commanded.endCommanded(true);
    commanded.acquisitionFailed();
    // These two blocks alone would be a stall of 100 s.
    commanded.watch(100, true, 1);
    commanded.watch(200, true, 1);
    EXPECT_EQ(commanded.end(), RunEnd::Completed);

    std::atomic<bool> signal{false};
    RunSupervisor supervised(&signal);
    supervised.watch(10, true, 5);
    EXPECT_EQ(supervised.end(), std::nullopt);
    // The supervisor holds the flag's address, so end() sees the change without another watch().
    signal = true;
    EXPECT_EQ(supervised.end(), RunEnd::Interrupted);
    supervised.acquisitionFailed();
    EXPECT_EQ(supervised.end(), RunEnd::Interrupted) << "the first end stands";
}

}  // namespace

}  // namespace run_supervisor_test
