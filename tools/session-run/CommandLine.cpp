/*
 * Turns the arguments of session-run into a CommandLine, or throws an Exception whose message
 * starts with "session-run: ". One pass from left to right looks each option up in a table of
 * flags or of options with a value, whose handlers check the value and store it. Rules between
 * options wait until the pass is over, so their order on the line does not matter to them. The
 * help text is built here too and has to be kept in step with the tables by hand.
 */
#include "session-run/CommandLine.h"

#include <functional>
#include <map>
#include <set>
#include <string_view>

#include "devices/ErgoDevice.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"

namespace sessionrun {

namespace {

// Being noreturn, it lets callers use an optional or an iterator right after the check that calls
// it, with no else branch.
[[noreturn]] void fail(const std::string& what)
{
    throw Exception("session-run: " + what);
}

// Reads a number with an inclusive lower limit and no upper one: for --weight, whose least is 1,
// "1" passes and "0.5" fails. The option's name is passed in only for the messages.
double number(std::string_view text, const std::string& option, double least)
{
    const auto value = numbertext::parseDouble(text);
    if (!value) fail("malformed number for " + option + ": " + std::string(text));
    // Written as a negated >= so that a NaN, for which every comparison is false, is refused as
    // well; *value < least would let it through.
    if (!(*value >= least)) fail(option + " must be at least " + numbertext::formatDouble(least));
    return *value;
}

// Both limits are inclusive: a --bp pressure of 400 passes and 401 fails. An option that names no
// upper limit, such as --speed, gets 100000.
int integer(std::string_view text, const std::string& option, int least, int most = 100000)
{
    const auto value = numbertext::parseInt(text);
    if (!value) fail("malformed integer for " + option + ": " + std::string(text));
    // The range is checked on the parsed value, before the cast to int, so a number too large for
    // the option is reported instead of being cut down to some other value.
    if (*value < least || *value > most)
        fail(option + " must be " + numbertext::formatInt(least) + ".." + numbertext::formatInt(most));
    return static_cast<int>(*value);
}

// "SECONDS:COMMAND".
TimedCommand timedCommand(std::string_view text)
{
    static const std::map<std::string_view, StageCommand> commands = {{"next", StageCommand::Next},
                                                                      {"recovery", StageCommand::Recovery},
                                                                      {"pause", StageCommand::Pause},
                                                                      {"resume", StageCommand::Resume},
                                                                      {"end", StageCommand::End}};
    // The first colon splits the text: "90:next" is Next at 90 s, while "1:2:next" leaves "2:next"
    // as the command and fails as unknown.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) fail("malformed value of --at (SECONDS:COMMAND): " + std::string(text));
    // The match is exact, so "Next" with a capital is unknown. The command is looked up before the
    // seconds are read; when both are wrong, the message is about the command.
    const auto command = commands.find(text.substr(colon + 1));
    if (command == commands.end())
        fail("unknown command for --at (next, recovery, pause, resume or end): " + std::string(text.substr(colon + 1)));
    return {number(text.substr(0, colon), "--at", 0), command->second};
}

// "SYS/DIA,SYS/DIA,...".
std::vector<PressureReading> readings(std::string_view text)
{
    std::vector<PressureReading> list;
    // The loop has no condition of its own: it ends by returning after the last pair, or by the
    // exception of a malformed one. An empty text therefore fails, as it holds a pair without a
    // slash.
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // For the last pair comma is npos, and substr cuts the excess length at the end of the
        // text. In "140/85,165/90" the first comma is at 6, so the pairs are characters 0 to 5 and
        // everything from 7 on.
        const std::string_view pair = text.substr(start, comma - start);
        const std::size_t slash = pair.find('/');
        if (slash == std::string_view::npos) fail("malformed reading for --bp (SYS/DIA): " + std::string(pair));
        list.push_back(
            {integer(pair.substr(0, slash), "--bp", 0, 400), integer(pair.substr(slash + 1), "--bp", 0, 400)});
        if (comma == std::string_view::npos) return list;
        // This is at most the text's length, where substr still gives an empty piece, so a
        // trailing comma as in "140/85," is reported as a malformed reading.
        start = comma + 1;
    }
}

// A lone "-" is not an option and would be taken as the RECORDING. Values never come through here,
// since the parser steps over them: in "--at -5:next" the minus sign reaches number(), which
// refuses it as below 0.
bool isOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

// The options that only a test run takes.
const std::set<std::string> kRunOptions = {
    "--unit-sim", "--usb",        "--speed", "--protocol",   "--at",   "--keep",    "--st",      "--weight",
    "--max-bpm",  "--submax-bpm", "--bp",    "--controller", "--port", "--monitor", "--display", "--stats"};

// Checks what no single option can tell. The names given are passed along with the result because
// an option given with its default value cannot be told from one left out by looking at the
// CommandLine alone.
void checkTogether(const CommandLine& line, const std::set<std::string>& given)
{
    if (line.mode == Mode::Show) {
        // The set is sorted, so with several misplaced options the message names the first in
        // alphabetical order, not the first typed. --data and --beats-out are not among the run
        // options and go with --show.
        for (const std::string& option : given)
            if (kRunOptions.count(option) != 0) fail(option + " does not go with --show");
        if (line.dataFolder.empty()) fail("--show needs --data DIR");
        if (!line.recordingPath.empty()) fail("--show runs no test: no RECORDING");
        // The rules below are for a test run; without this return, the one that asks for a
        // RECORDING would refuse every --show.
        return;
    }
    if (line.usb && !line.recordingPath.empty()) fail("--usb takes no RECORDING");
    if (line.usb && line.unitSimulator) fail("--usb and --unit-sim do not go together");
    // Together with the two checks above, this leaves one source of signal: either a recording,
    // through the unit simulator or not, or the real unit.
    if (!line.usb && line.recordingPath.empty()) fail("no RECORDING (or --usb) given");
    // Only this direction is checked: a --controller without a --port passes here.
    if (!line.port.empty() && line.controllerType.empty()) fail("--port needs --controller");
}

}  // namespace

std::string usageText()
{
    // Only the identify byte's piece goes through formatC, so the percent signs elsewhere are
    // plain text and are not doubled. That piece follows ErgoDevice::DEVICE_ID by itself, but the
    // defaults quoted in the text are typed in and have to be changed by hand. In the UTF-8
    // escapes, a hex escape runs on over every hex digit after it: "\xB3n" ends at the n, but a
    // digit or a letter from a to f there would be swallowed and needs the literal split.
    return "usage: session-run [options] RECORDING\n"
           "       session-run [options] --usb\n"
           "       session-run --show [N] --data DIR [--beats-out FILE]\n"
           "Runs one whole exercise test without windows, as the main window and the live window would,\n"
           "then prints the tables of the saved study, read back from the study closed and opened again.\n"
           "\n"
           "RECORDING: the acquisition unit's byte stream. Byte 0 is the unit's identify reply, " +
           numbertext::formatC("%d (0x%02X)", ErgoDevice::DEVICE_ID, ErgoDevice::DEVICE_ID) +
           " for\n"
           "this unit (ErgoDevice::DEVICE_ID); then one 22-byte frame per sample at 1000 Hz:\n"
           "  byte 0       sync, always 0x00\n"
           "  byte 1       status: 0x02 when a pacemaker pulse was detected in the frame\n"
           "  bytes 2..21  ten 16-bit words, most significant byte first: word k carries the tag k + 1 in\n"
           "               bits 15-12 and the sample in bits 11-0 (unsigned, 2048 is 0 V, -5.34..5.34 mV)\n"
           "The frames are replayed in a loop, the loop going on from byte 1; bytes after the last whole frame\n"
           "are left out. The unit simulator (--unit-sim) restarts at the first frame on each START and plays\n"
           "whole frames only too.\n"
           "\n"
           "Options:\n"
           "  --unit-sim             play the recording through the unit simulator and the USB driver's path\n"
           "  --usb                  the first real unit, with the main window's settings (no RECORDING)\n"
           "  --speed K              replay pace: K times the unit's 1000 frames per second (default 20; 1 is\n"
           "                         real time, kept by the clock), 0 unpaced (reads at most a few seconds ahead)\n"
           "  --protocol NAME        a protocol of the protocol table (default \"Bruce\")\n"
           "  --at SECONDS:COMMAND   next, recovery, pause, resume or end at that recording time (repeatable);\n"
           "                         before the test starts (no beat yet), an end acts at that many seconds of ECG\n"
           "  --data DIR             the application-data folder of the run, its registry file DIR/registry.ini\n"
           "                         (default: a new temporary folder, printed, removed afterwards unless --keep)\n"
           "  --st manual|auto       the ST measurement (\"process/STCalc\" in the run's registry file)\n"
           "  --weight KG --max-bpm N --submax-bpm N   the patient's weight and predicted heart rates\n"
           "  --bp SYS/DIA,...       the readings of the stages that want one, in order (0/0 once they run out)\n"
           "  --controller TYPE --port PORT   the machine (a port starting with \"/\" is a device path), driven\n"
           "                         on a thread of its own: a machine that does not answer never holds the test\n"
           "  --monitor SECONDS      monitoring before the test starts (default 2)\n"
           "  --display              the display filters on, as the live window switches them\n"
           "  --window               (a build with the windows) the live session window is the operator: the\n"
           "                         person at it runs the test, with the machine of --controller, until it\n"
           "                         closes or the run is ended; the study is then saved\n"
           "  --stats                at the end, on stderr: the main thread's CPU time over the wall time, the\n"
           "                         largest block the driver read after the first second of signal, and the\n"
           "                         resident size at every 10 minutes of recording\n"
           "  --beats-out FILE       one line per valid recorded beat of the saved study\n"
           "  --show [N]             run no test: print study N of --data DIR (default its largest number)\n"
           "\n"
           "Output (C locale, fields separated by tabs):\n"
           "  study=<n> folder=<data folder> protocol=<name> type=<TREADMILL|ERGOMETER|ECG|GENERIC>\n"
           "    mode=<STAGE|RAMP> st=<manual|auto> (--show: st_setting=, the folder's setting today, which a\n"
           "    stored study does not keep), and after a test on a recording start_frame=<the frame of the\n"
           "    recording (0 the first after the identify byte) at which the test's recording began>\n"
           "  the stage table: a header line, then one line per stage of the study's protocol:\n"
           "    stage phase start duration speed incline workload mets stlevel(I) ... stlevel(CM5)\n"
           "    stslope(I) ... stslope(CM5)\n"
           "    stage: \"%d\xC2\xBA <phase name>\" in stage mode, the phase name in ramp mode (\"Reposo\",\n"
           "    \"Esfuerzo\", \"Recuperaci\xC3\xB3n\"); phase REST, EXERCISE or RECOVERY; start and duration in s\n"
           "    and the targets (km/h, %, watts) with 1 decimal, empty where the protocol type has none;\n"
           "    METs, ST level (mm) and ST slope (mm/s) with 2 decimals\n"
           "  the readings: a header line, then one line per blood-pressure reading: reading sys dia hr dp\n"
           "  MAX_BPM= MAX_SYS_BP= MAX_DIA_BP= MAX_METS= MAX_DP= MAX_VO2= PREDICTED_MAX_BPM=\n"
           "    PREDICTED_SUBMAX_BPM= (METs and VO2 with 2 decimals, the others with none)\n"
           "  STAGES=<n> BEATS=<valid>/<all> EVENTS=<n> PULSES=<pacemaker pulses> RECORDED=<seconds>\n"
           "    and after a test END=completed|acquisition|stalled|write|nobeat|interrupted: the protocol ran\n"
           "    to its end, the unit failed, the signal could not be written for 30 s of ECG, the study was not\n"
           "    saved whole, no beat came within 60 s of ECG, or SIGINT or SIGTERM ended the test (the machine\n"
           "    is stopped and the study saved as when the operator ends it; with a machine, stderr says at once\n"
           "    \"stopping the machine (at most <s> s)\", and a second signal ends the program there, status 1)\n"
           "The beat file: a header line, then time hr st(I) ... st(CM5) per valid beat (time: the R wave's, in s\n"
           "from the recording's start; ST level in mm), a value the study's trends lack left empty.\n"
           "On stderr after a test: the operator's messages, \"longest main-thread stall <ms> ms\", the longest\n"
           "the main thread was held at once from the first block to the saved study, and with a machine\n"
           "\"machine finish <ms> ms\", how long its last command (the stop) kept the run after the study was saved,\n"
           "and with --display \"<s> s of ECG filtered for display\", what the display filters gave out.\n"
           "Once the study is saved its beats are classified as the main window classifies them after a test:\n"
           "grouped into morphologies when \"show/classification\" is \"1\" in the run's registry file, each\n"
           "stage's progress on stderr (\"classifying the beats: <stage> <percent> %\"); otherwise every valid\n"
           "beat unclassified.\n"
           "--show only reads the data folder; a damaged event file, and where a cut study document ends, are\n"
           "said on stderr.\n"
           "\n"
           "Exit status: 0 the protocol ran to its end and the study was saved (--show: it was shown); 1 the\n"
           "test ended on a failure or a signal, or the study to show does not open (the message on stderr);\n"
           "2 the test could not start (no beat within 60 s of ECG among the reasons), the data folder could\n"
           "not be opened (another copy of the program holds it, it cannot be locked, or a test cannot write\n"
           "it) or the command line is wrong.\n";
}

// Throws at the first argument it cannot take, so one message comes out per run. When an option is
// repeated the last value holds, except for --at, whose commands add up in the order given; a
// second --bp replaces the whole list of the first.
CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    using Handler = std::function<void(const std::string& option, std::string_view value)>;
    // The handlers refer to the local result, so both tables are built anew in each call and must
    // not be made static. A new option needs an entry here or among the flags, a line in the usage
    // text and, if only a test takes it, a place in kRunOptions.
    const std::map<std::string, Handler> valued = {
        {"--speed", [&](auto& opt, auto v) { line.speed = integer(v, opt, 0); }},
        {"--protocol", [&](auto&, auto v) { line.protocol = v; }},
        {"--at", [&](auto&, auto v) { line.commands.push_back(timedCommand(v)); }},
        {"--data", [&](auto&, auto v) { line.dataFolder = v; }},
        {"--st",
         [&](auto& opt, auto v) {
             // Checked here because the value is kept as text; a misspelt one would otherwise go
             // unnoticed by the parser.
             if (v != "manual" && v != "auto") fail(opt + " must be manual or auto: " + std::string(v));
             line.stCalculation = v;
         }},
        {"--weight", [&](auto& opt, auto v) { line.weightKg = number(v, opt, 1); }},
        {"--max-bpm", [&](auto& opt, auto v) { line.maxBpm = integer(v, opt, 1, 300); }},
        {"--submax-bpm", [&](auto& opt, auto v) { line.submaxBpm = integer(v, opt, 1, 300); }},
        {"--bp", [&](auto&, auto v) { line.readings = readings(v); }},
        {"--controller", [&](auto&, auto v) { line.controllerType = v; }},
        {"--port", [&](auto&, auto v) { line.port = v; }},
        {"--monitor", [&](auto& opt, auto v) { line.monitorSeconds = number(v, opt, 0); }},
        {"--beats-out", [&](auto&, auto v) { line.beatsOutPath = v; }},
    };
    // These take no value, so the argument after one is read on its own; --show is the exception
    // and is dealt with in the loop.
    const std::map<std::string, std::function<void()>> flags = {
        {"--unit-sim", [&] { line.unitSimulator = true; }},
        {"--usb", [&] { line.usb = true; }},
        {"--keep", [&] { line.keep = true; }},
        {"--display", [&] { line.displayFilters = true; }},
        {"--stats", [&] { line.stats = true; }},
        {"--show", [&] { line.mode = Mode::Show; }},
    };
    std::set<std::string> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Help wins over whatever follows it and skips the checks between options, but not over
        // what came before: "--help --bogus" gives the help, "--bogus --help" fails on the unknown
        // option. After an option that takes a value, "--help" is that value.
        if (argument == "--help") {
            line.mode = Mode::Help;
            return line;
        }
        // Anything that is not an option is the RECORDING, wherever it stands among the options,
        // and a second one is refused instead of replacing the first.
        if (!isOption(argument)) {
            if (!line.recordingPath.empty()) fail("one RECORDING only: " + argument);
            line.recordingPath = argument;
            continue;
        }
        given.insert(argument);
        // The study number is optional, so the next argument is taken only if it parses as an
        // integer: "--show 12" consumes the 12, while "--show --data DIR" leaves --data to the
        // next turn. "--show 0" does parse and then fails the range 1..99999999. A word such as
        // "abc" is left over as a RECORDING, which the final check refuses.
        if (const auto flag = flags.find(argument); flag != flags.end()) {
            flag->second();
            // --show takes the study number when one follows.
            if (argument == "--show" && i + 1 < arguments.size() && numbertext::parseInt(arguments[i + 1]))
                line.showStudy = integer(arguments[++i], argument, 1, 99999999);
            continue;
        }
        const auto handler = valued.find(argument);
        // An unknown name is reported before a missing value, so a misspelt option at the end of
        // the line is named as such.
        if (handler == valued.end()) fail("unknown option " + argument);
        if (i + 1 >= arguments.size()) fail("missing value of " + argument);
        // The next argument is the value whatever it looks like, even with a leading dash. The
        // increment steps over it, so that the loop does not read it again as an option or a
        // RECORDING.
        handler->second(argument, arguments[++i]);
    }
    // It has to wait for the last argument: "--port" may come before the "--controller" it needs,
    // and --show may follow an option that does not go with it.
    checkTogether(line, given);
    return line;
}

}  // namespace sessionrun
