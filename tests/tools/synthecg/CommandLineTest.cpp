// synth-ecg's command line: what a fixture script writes must reach the
// generator unchanged, and a mistyped option must stop the run with a text
// that names it instead of writing a recording nobody asked for.

#include "synth-ecg/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ThrownMessage.h"

namespace command_line_test {

namespace {

using synthecg::parseCommandLine;

// Gives each option a value different from its neighbours', so that two parts stored in each
// other's place would show.
TEST(SynthEcgCommandLineTest, OptionsReachTheGenerator)
{
    const auto line = parseCommandLine({"--record",    "out/ex",  "--frames", "out/ex.bin", "--seed",
                                        "7",           "--rate",  "500",      "--exercise", "60:600:300:70:165",
                                        "--st",        "V5:-150", "--pvc",    "0.04:0.55",  "--svpb",
                                        "0.02",        "--mains", "50:10",    "--pause",    "30:2.5",
                                        "--device-id", "70"});
    EXPECT_EQ(line.recordPath, "out/ex");
    EXPECT_EQ(line.framesPath, "out/ex.bin");
    EXPECT_EQ(line.deviceId, 70);
    EXPECT_EQ(line.options.seed, 7u);
    EXPECT_EQ(line.options.sampleRateHz, 500);
    // The first three parts of --exercise are lengths in seconds, 60 + 600 + 300 = 960. The last
    // two are the resting and the peak rate.
    EXPECT_DOUBLE_EQ(line.options.course.durationSec(), 960.0);
    EXPECT_DOUBLE_EQ(line.options.course.peakBpm(), 165.0);
    ASSERT_EQ(line.options.st.shifts.size(), 1u);
    EXPECT_DOUBLE_EQ(line.options.st.shifts[0].fullUv, -150.0);
    EXPECT_DOUBLE_EQ(line.options.ectopy.ventricularProbability, 0.04);
    // The part after the colon is the coupling, while --svpb takes a probability alone.
    EXPECT_DOUBLE_EQ(line.options.ectopy.ventricularCoupling, 0.55);
    EXPECT_DOUBLE_EQ(line.options.ectopy.supraventricularProbability, 0.02);
    // The second part of 50:10, in microvolts.
    EXPECT_DOUBLE_EQ(line.options.mains.amplitudeUv, 10.0);
    ASSERT_EQ(line.options.pauses.size(), 1u);
    EXPECT_DOUBLE_EQ(line.options.pauses[0].durationSec, 2.5);
}

TEST(SynthEcgCommandLineTest, AConstantRateIsTheDefaultCourse)
{
    // With neither --exercise nor --stages, --bpm and --duration describe the whole course, so any
    // moment within it has the same rate.
    const auto line = parseCommandLine({"--frames", "f.bin", "--bpm", "120", "--duration", "30"});
    EXPECT_DOUBLE_EQ(line.options.course.durationSec(), 30.0);
    EXPECT_DOUBLE_EQ(line.options.course.bpmAt(12.0), 120.0);
    EXPECT_EQ(line.deviceId, synthecg::kDefaultDeviceId);
}

TEST(SynthEcgCommandLineTest, StagesGiveAConstantRateEachAfterAShortChange)
{
    const auto line = parseCommandLine({"--frames", "f.bin", "--stages", "48:70,60:110.5,45:90"});
    // 48 + 60 + 45 = 153: the changes of rate take place inside the stages and add no time.
    EXPECT_DOUBLE_EQ(line.options.course.durationSec(), 153.0);
    // Sampled just before a stage ends and 2 s after the next begins. The first ends at 48, so
    // 47.9 still has 70 and 50 already has 110.5; the second ends at 108, so 107.9 and 110 lie on
    // either side of that change.
    EXPECT_DOUBLE_EQ(line.options.course.bpmAt(47.9), 70.0);
    EXPECT_DOUBLE_EQ(line.options.course.bpmAt(50.0), 110.5);
    EXPECT_DOUBLE_EQ(line.options.course.bpmAt(107.9), 110.5);
    EXPECT_DOUBLE_EQ(line.options.course.bpmAt(110.0), 90.0);
}

TEST(SynthEcgCommandLineTest, ThePresetIsTheDemonstrationRecordingWhereItStands)
{
    // Options apply from left to right. The preset sets its own seed of 1000 over the 5 given
    // before it, while a seed given after the preset, as below, replaces the preset's.
    const auto demo = parseCommandLine({"--seed", "5", "--preset", "demonstration", "--frames", "f.bin"});
    EXPECT_TRUE(demo.seamlessLoop);
    EXPECT_EQ(demo.options.seed, 1000u);
    EXPECT_DOUBLE_EQ(demo.options.course.restBpm(), 70.0);
    EXPECT_DOUBLE_EQ(demo.options.course.peakBpm(), 160.0);
    // The course ends at its resting rate, so the end can join the beginning when the recording is
    // played in a loop.
    EXPECT_DOUBLE_EQ(demo.options.course.bpmAt(demo.options.course.durationSec()), 70.0);
    EXPECT_GT(demo.options.ectopy.ventricularProbability, 0.0);

    const auto changed = parseCommandLine({"--preset", "demonstration", "--seed", "5", "--frames", "f.bin"});
    EXPECT_EQ(changed.options.seed, 5u);
    EXPECT_FALSE(parseCommandLine({"--frames", "f.bin"}).seamlessLoop);
}

TEST(SynthEcgCommandLineTest, RefusesWhatItCannotUse)
{
    // Most cases name an output, so that the option under test is the only mistake and not the
    // lack of anything to write. Several sit right at a limit: 256 is one past the last device id,
    // and a stage of exactly 2 s is refused because the change of rate would fill it. An empty
    // item between two commas is reported as an empty value, not skipped.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--record", "r", "--speed", "2"}, "synth-ecg: unknown option --speed"},
        {{"--record", "r", "--seed"}, "synth-ecg: missing value of --seed"},
        {{"--record", "r", "--bpm", "fast"}, "synth-ecg: malformed number for --bpm: fast"},
        {{"--record", "r", "--seed", "-3"}, "synth-ecg: --seed must not be negative"},
        {{"--record", "r", "--rate", "0"}, "synth-ecg: --rate must be 1..100000"},
        {{"--record", "r", "--device-id", "256"}, "synth-ecg: --device-id must be 0..255"},
        {{"--record", "r", "--exercise", "60:600:300:70"}, "synth-ecg: malformed value of --exercise: 60:600:300:70"},
        {{"--record", "r", "--stages", "45:70,60"}, "synth-ecg: malformed value of --stages: 60"},
        {{"--record", "r", "--stages", "45:70,,60:90"}, "synth-ecg: malformed value of --stages: "},
        {{"--record", "r", "--stages", "45:70,2:90"},
         "synth-ecg: --stages needs stages longer than 2 s at rates above 0"},
        {{"--record", "r", "--stages", "45:0"}, "synth-ecg: --stages needs stages longer than 2 s at rates above 0"},
        {{"--record", "r", "--st", "V7:-100"}, "synth-ecg: unknown lead for --st: V7"},
        {{"--record", "r", "--burst", "V9:1:2:300"}, "synth-ecg: unknown electrode for --burst: V9"},
        {{"--seed", "3"}, "synth-ecg: nothing to write: give --record or --frames"},
        {{"--frames", "f", "--preset", "demo"}, "synth-ecg: unknown value of --preset: demo"},
    };
    // The whole text is compared, so a message that names the wrong option or leaves out the
    // rejected value fails. If nothing is thrown, there is no such message to match.
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage([&] { parseCommandLine(c.arguments); }), c.message);
}

}  // namespace

}  // namespace command_line_test
