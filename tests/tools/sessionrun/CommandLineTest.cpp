// session-run's command line: what a script asks must reach the run as
// written, and a mistyped option must stop the tool with a text that names
// it and status 2 before anything runs.

#include "session-run/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ThrownMessage.h"
#include "tools/sessionrun/ToolRun.h"

namespace command_line_test {

namespace {

using sessionrun::CommandLine;
using sessionrun::Mode;
using sessionrun::parseCommandLine;
using sessionrun::StageCommand;
using ::testing::HasSubstr;

// Sets many options in one command line, so that an option taking too many or too few words would
// spoil the fields of its neighbours. Left out are --usb, which is refused together with
// --unit-sim, and --show, which runs no test.
TEST(SessionRunCommandLineTest, OptionsReachTheRun)
{
    const CommandLine line = parseCommandLine({"--unit-sim",
                                               "--speed",
                                               "0",
                                               "--protocol",
                                               "Naughton",
                                               "--at",
                                               "90:next",
                                               "--at",
                                               "300.5:end",
                                               "--data",
                                               "/tmp/d",
                                               "--keep",
                                               "--st",
                                               "auto",
                                               "--weight",
                                               "81.5",
                                               "--max-bpm",
                                               "170",
                                               "--submax-bpm",
                                               "145",
                                               "--bp",
                                               "120/80,0/0,150/85",
                                               "--controller",
                                               "trackmasterTreadmill",
                                               "--port",
                                               "/dev/pts/7",
                                               "--monitor",
                                               "0.5",
                                               "--display",
                                               "--stats",
                                               "--beats-out",
                                               "b.txt",
                                               "rec.bin"});
    EXPECT_EQ(line.mode, Mode::Run);
    EXPECT_EQ(line.recordingPath, "rec.bin");
    EXPECT_TRUE(line.unitSimulator);
    EXPECT_FALSE(line.usb);
    // 0 is the lowest speed allowed and replays unpaced. It differs from the default of 20, so
    // this also proves that a zero is not taken for an option left out.
    EXPECT_EQ(line.speed, 0);
    EXPECT_EQ(line.protocol, "Naughton");
    // A repeated --at adds a command instead of replacing the one before, and the order written is
    // kept. The assertion stops the test here because the lines below index the list.
    ASSERT_EQ(line.commands.size(), 2u);
    EXPECT_DOUBLE_EQ(line.commands[0].seconds, 90);
    EXPECT_EQ(line.commands[0].command, StageCommand::Next);
    EXPECT_DOUBLE_EQ(line.commands[1].seconds, 300.5);
    EXPECT_EQ(line.commands[1].command, StageCommand::End);
    EXPECT_EQ(line.dataFolder, "/tmp/d");
    EXPECT_TRUE(line.keep);
    EXPECT_EQ(line.stCalculation, "auto");
    // The weight is an optional, so this comparison fails both on a wrong value and on none.
    EXPECT_EQ(line.weightKg, 81.5);
    EXPECT_EQ(line.maxBpm, 170);
    EXPECT_EQ(line.submaxBpm, 145);
    // The list is split at the commas and each reading at its slash. The 0/0 in the middle must
    // stay as a reading of its own: dropped, it would move 150/85 from the third place to the
    // second.
    ASSERT_EQ(line.readings.size(), 3u);
    EXPECT_EQ(line.readings[0].systolic, 120);
    EXPECT_EQ(line.readings[0].diastolic, 80);
    EXPECT_EQ(line.readings[1].systolic, 0);
    EXPECT_EQ(line.readings[2].diastolic, 85);
    EXPECT_EQ(line.controllerType, "trackmasterTreadmill");
    // Accepted only because --controller is given too; a port alone is refused.
    EXPECT_EQ(line.port, "/dev/pts/7");
    EXPECT_DOUBLE_EQ(line.monitorSeconds, 0.5);
    EXPECT_TRUE(line.displayFilters);
    EXPECT_TRUE(line.stats);
    EXPECT_EQ(line.beatsOutPath, "b.txt");
}

// The expected values are written out here, not read from the help text, so a changed default has
// to be changed in this test as well.
TEST(SessionRunCommandLineTest, DefaultsAreThoseOfTheHelp)
{
    const CommandLine line = parseCommandLine({"rec.bin"});
    EXPECT_EQ(line.speed, 20);
    EXPECT_EQ(line.protocol, "Bruce");
    EXPECT_DOUBLE_EQ(line.monitorSeconds, 2);
    // An empty string marks a text option that was not given; the weight uses an empty optional
    // for the same purpose.
    EXPECT_EQ(line.dataFolder, "");
    EXPECT_EQ(line.stCalculation, "");
    EXPECT_FALSE(line.displayFilters);
    EXPECT_FALSE(line.stats);
    EXPECT_FALSE(line.weightKg.has_value());

    // --usb takes the place of the RECORDING, so it is a complete command line by itself.
    EXPECT_TRUE(parseCommandLine({"--usb"}).usb);
}

// The value of --show is optional, so the parser has to judge by the next word whether it belongs
// to --show.
TEST(SessionRunCommandLineTest, ShowTakesAStudyNumberWhenOneFollows)
{
    // The word after --show is another option: the study number stays unset, and --data must still
    // receive its own value.
    const CommandLine largest = parseCommandLine({"--show", "--data", "d", "--beats-out", "b"});
    EXPECT_EQ(largest.mode, Mode::Show);
    EXPECT_FALSE(largest.showStudy.has_value());
    EXPECT_EQ(largest.beatsOutPath, "b");

    // Here --show comes last and takes the 12, which must not be read as a RECORDING.
    const CommandLine numbered = parseCommandLine({"--data", "d", "--show", "12"});
    EXPECT_EQ(numbered.mode, Mode::Show);
    EXPECT_EQ(numbered.showStudy, 12);
}

// Messages are compared whole, so any change of their wording has to be made here too.
TEST(SessionRunCommandLineTest, RefusesWhatItCannotUse)
{
    // A value is refused for its shape, its number or its range, each with its own text: 120-80
    // has no slash, high/80 has no integer, 120/-80 leaves 0..400. In a list only the faulty
    // reading is named: 120/80,140 reports 140, and 120/80, reports the empty reading after the
    // comma, so that message ends in a blank. A number must use up its whole word, which 2s does
    // not. The 0 after --show is taken as a study number and then fails the range.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"rec.bin", "--fast"}, "session-run: unknown option --fast"},
        {{"rec.bin", "--protocol"}, "session-run: missing value of --protocol"},
        {{"rec.bin", "--at", "90"}, "session-run: malformed value of --at (SECONDS:COMMAND): 90"},
        {{"rec.bin", "--at", "90:jump"},
         "session-run: unknown command for --at (next, recovery, pause, resume or end): jump"},
        {{"rec.bin", "--at", "soon:next"}, "session-run: malformed number for --at: soon"},
        {{"rec.bin", "--at", "-5:next"}, "session-run: --at must be at least 0"},
        {{"rec.bin", "--bp", "120-80"}, "session-run: malformed reading for --bp (SYS/DIA): 120-80"},
        {{"rec.bin", "--bp", "120/80,140"}, "session-run: malformed reading for --bp (SYS/DIA): 140"},
        {{"rec.bin", "--bp", "120/80,"}, "session-run: malformed reading for --bp (SYS/DIA): "},
        {{"rec.bin", "--bp", "high/80"}, "session-run: malformed integer for --bp: high"},
        {{"rec.bin", "--bp", "120/-80"}, "session-run: --bp must be 0..400"},
        {{"rec.bin", "--speed", "-1"}, "session-run: --speed must be 0..100000"},
        {{"rec.bin", "--st", "fast"}, "session-run: --st must be manual or auto: fast"},
        {{"rec.bin", "--weight", "0"}, "session-run: --weight must be at least 1"},
        {{"rec.bin", "--monitor", "2s"}, "session-run: malformed number for --monitor: 2s"},
        {{"rec.bin", "--port", "/dev/pts/3"}, "session-run: --port needs --controller"},
        {{"rec.bin", "other.bin"}, "session-run: one RECORDING only: other.bin"},
        {{}, "session-run: no RECORDING (or --usb) given"},
        {{"--usb", "rec.bin"}, "session-run: --usb takes no RECORDING"},
        {{"--usb", "--unit-sim"}, "session-run: --usb and --unit-sim do not go together"},
        {{"--show"}, "session-run: --show needs --data DIR"},
        {{"--show", "--data", "d", "rec.bin"}, "session-run: --show runs no test: no RECORDING"},
        {{"--show", "--data", "d", "--protocol", "Bruce"}, "session-run: --protocol does not go with --show"},
        {{"--show", "--data", "d", "--stats"}, "session-run: --stats does not go with --show"},
        {{"--show", "0", "--data", "d"}, "session-run: --show must be 1..99999999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage([&] { parseCommandLine(c.arguments); }), c.message);
}

// Follows the refusals through the whole tool: standard output must stay empty, so that a script
// reading results gets none, while the reason and a pointer to --help go to standard error.
TEST(SessionRunCommandLineTest, AWrongCommandLineEndsWithStatusTwoAndItsReason)
{
    // The first entry spells out its type so that the braced ones after it are taken as the same
    // type.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"rec.bin", "--fast"}, {"rec.bin", "--bp", "120"}, {"rec.bin", "--at", "1:jump"}}) {
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr("session-run: "));
        EXPECT_THAT(run.err, HasSubstr("--help"));
    }
}

TEST(SessionRunCommandLineTest, HelpDescribesTheRecordingAndTheOutput)
{
    // --help wins over the RECORDING before it: no test is run, and since the help was asked for,
    // the status is 0 and the text goes to standard output.
    const ToolRun help = runTool({"rec.bin", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Each excerpt is searched for separately, so their order in the help is free, but a line
    // break or changed spacing inside one makes the test fail.
    for (const char* text :
         {"identify reply, 69 (0x45)", "ErgoDevice::DEVICE_ID", "22-byte frame", "from byte 1", "study=<n>",
          "stlevel(I) ... stlevel(CM5)", "reading sys dia hr dp", "PREDICTED_SUBMAX_BPM=", "BEATS=<valid>/<all>",
          "RECORDED=<seconds>", "C locale", "on a thread of its own", "machine finish <ms> ms"})
        EXPECT_THAT(help.out, HasSubstr(text));
}

}  // namespace

}  // namespace command_line_test
