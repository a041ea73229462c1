/*
 * Turns pairs of option and value into a CommandLine and runs the generator on it.
 * parseCommandLine finds each option in a table of handlers that write straight into the result;
 * the helpers before it split and convert values and throw through fail at the first that does not
 * fit. Options act in the order given, so a later one replaces or adds to an earlier one, while
 * the constant rate and the check for an output wait until all are read. synthesize takes the
 * finished CommandLine and applies the loop cut when it is asked for.
 */
#include "synth-ecg/CommandLine.h"

#include <functional>
#include <map>
#include <string_view>

#include "ecgsynth/EcgSynthesizer.h"
#include "ecgsynth/SeamlessLoop.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"

namespace synthecg {

using namespace ecgsynth;

// The defaults quoted here are plain text, so one changed in parseCommandLine or SynthOptions has
// to be changed here too.
const char* const kUsage =
    "usage: synth-ecg [options] --record FOLDER/NAME | --frames FILE ...\n"
    "  --record FOLDER/NAME   WFDB record NAME.hea/.dat (format 16, 13 leads in the unit's counts),\n"
    "                         beat annotations NAME.atr and the truth NAME.truth, in FOLDER\n"
    "  --frames FILE          the acquisition unit's byte stream: the identify reply, then one\n"
    "                         22-byte frame per sample\n"
    "  --device-id N          identify reply at the start of the frame file (default 69)\n"
    "  --preset demonstration the demonstration recording ecg1000.bin: ten minutes from 70 bpm to 160 and\n"
    "                         back, lateral ST depression with rate, a few ventricular beats, mild noise,\n"
    "                         cut to loop without a seam; later options change its settings\n"
    "  --seed N               random seed (default 1)\n"
    "  --rate HZ              sample rate (default 1000)\n"
    "  --bpm B --duration S   a constant rate (default 60 bpm for 10 s)\n"
    "  --exercise REST:EXERCISE:RECOVERY:RESTBPM:PEAKBPM   an exercise test (seconds, bpm)\n"
    "  --stages S:BPM,S:BPM,...   a constant rate per stage of a test protocol (seconds, bpm), each\n"
    "                         stage after the first reached in 2 s from the rate before\n"
    "  --rr-jitter F --amplitude-jitter F   beat-to-beat variation (share, default 0)\n"
    "  --qrs MS --qtc MS      sinus QRS duration and QT at 60 bpm (default 90, 400)\n"
    "  --st LEAD:UV           full ST shift of I, II, V1..V6 or CM5 (repeatable)\n"
    "  --st-bpm ONSET:FULL    rates at which the ST shift starts and is complete (default 100:170)\n"
    "  --wander HZ:UV         respiration baseline wander\n"
    "  --muscle REST:EXERCISE muscle noise RMS at rest and added at the peak rate (uV)\n"
    "  --mains HZ:UV          mains hum\n"
    "  --burst ELECTRODE:START:DURATION:UV   electrode motion (repeatable)\n"
    "  --pvc P[:COUPLING]     ventricular premature beats: chance after a sinus beat, coupling (0.6)\n"
    "  --svpb P[:COUPLING]    supraventricular premature beats (coupling 0.7)\n"
    "  --paced START:DURATION paced beats with flagged spikes (repeatable)\n"
    "  --pause START:DURATION sinus pause (repeatable)\n"
    "  --electrode-off ELECTRODE:START:DURATION   (repeatable)\n"
    "  --clip ELECTRODE:START:DURATION:UV         offset that saturates the channels (repeatable)\n"
    "Electrodes: RA LA LL V1..V6 MAN. Times in seconds.\n";

namespace {

// Long enough for the beats to follow the rate, short beside a stage.
constexpr double kStageTransitionSec = 2;

// Being noreturn, it lets the helpers dereference an optional right after testing it. The prefix
// belongs to the message because main prints what() and nothing else.
[[noreturn]] void fail(const std::string& what)
{
    throw Exception("synth-ecg: " + what);
}

// Keeps empty parts: "0.1:" gives "0.1" and "", which count as two. The parts are views into text
// and must not outlive it.
std::vector<std::string_view> fields(std::string_view text, std::size_t least, std::size_t most,
                                     const std::string& option)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t colon = text.find(':', start);
        // After the last colon the length npos - start exceeds what is left, and substr cuts it to
        // the end of the text.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (parts.size() < least || parts.size() > most) fail("malformed value of " + option + ": " + std::string(text));
    return parts;
}

// Converts one field without a range check; a negative value has its use, as in "--st V5:-200".
double number(std::string_view text, const std::string& option)
{
    const auto value = numbertext::parseDouble(text);
    if (!value) fail("malformed number for " + option + ": " + std::string(text));
    return *value;
}

std::int64_t integer(std::string_view text, const std::string& option)
{
    const auto value = numbertext::parseInt(text);
    if (!value) fail("malformed integer for " + option + ": " + std::string(text));
    return *value;
}

// Reads "180:80,120:100" as two steps, 180 s at 80 bpm and 120 s at 100 bpm. Each part between
// commas must have exactly two fields, so a trailing comma is refused as a stage with a single
// empty field.
std::vector<RateCourse::Step> stageSteps(std::string_view text, const std::string& option)
{
    std::vector<RateCourse::Step> steps;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const auto f = fields(text.substr(start, comma - start), 2, 2, option);
        steps.push_back({number(f[0], option), number(f[1], option)});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // A stage has to outlast the transition into it, so exactly 2 s is refused as well. The first
    // stage is held to the same limit.
    for (const RateCourse::Step& step : steps)
        if (step.durationSec <= kStageTransitionSec || step.bpm <= 0)
            fail(option + " needs stages longer than 2 s at rates above 0");
    return steps;
}

Electrode electrode(std::string_view text, const std::string& option)
{
    const auto value = electrodeFromName(text);
    if (!value) fail("unknown electrode for " + option + ": " + std::string(text));
    return *value;
}

Span span(std::string_view start, std::string_view duration, const std::string& option)
{
    return {number(start, option), number(duration, option)};
}

// The recording the program replays in demonstration mode, looped from its first frame.
void applyDemonstrationPreset(CommandLine& line)
{
    // The settings are assigned, not merged: a seed, ST shift or muscle noise given before
    // --preset is lost, while a --st given after it is appended to the five shifts here.
    SynthOptions& o = line.options;
    o.seed = 1000;
    // Pairs of seconds and bpm: 70 over the first minute, 160 at 330 s, back to 70 at 600 s and
    // the same 15 s later. synthesize hands this course to cutForSeamlessLoop as well.
    o.course = RateCourse({{0, 70}, {60, 70}, {330, 160}, {420, 105}, {570, 72}, {600, 70}, {615, 70}});
    o.rrJitter = 0.02;
    o.amplitudeJitter = 0.03;
    o.st.onsetBpm = 100;
    o.st.fullBpm = 160;
    o.st.shifts = {{Lead::I, -80}, {Lead::V4, -120}, {Lead::V5, -200}, {Lead::V6, -160}, {Lead::CM5, -200}};
    o.ectopy.ventricularProbability = 0.006;
    o.muscle = {5, 12};
    // No option turns this off again, not even one that replaces the course.
    line.seamlessLoop = true;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    SynthOptions& o = line.options;
    // Kept apart from the course until all options are read, because --bpm and --duration may come
    // in either order or alone: "--bpm 120" gives 120 bpm for the default 10 s.
    double constantBpm = 60;
    double durationSec = 10;
    // Set by --exercise, --stages and --preset, whose course then wins over --bpm and --duration
    // wherever these stand. Among the three, the last one given wins.
    bool courseGiven = false;
    using Handler = std::function<void(const std::string& option, std::string_view value)>;
    // The handlers hold references to the locals above, so the table must not outlive this call.
    const std::map<std::string, Handler> handlers = {
        {"--record", [&](auto&, auto v) { line.recordPath = v; }},
        {"--frames", [&](auto&, auto v) { line.framesPath = v; }},
        {"--device-id",
         [&](auto& opt, auto v) {
             const std::int64_t id = integer(v, opt);
             // main narrows the number to one byte for the frame file, which would turn 256 into 0
             // without this test.
             if (id < 0 || id > 255) fail("--device-id must be 0..255");
             line.deviceId = static_cast<int>(id);
         }},
        {"--seed",
         [&](auto& opt, auto v) {
             const std::int64_t seed = integer(v, opt);
             if (seed < 0) fail("--seed must not be negative");
             o.seed = static_cast<std::uint64_t>(seed);
         }},
        {"--rate",
         [&](auto& opt, auto v) {
             const std::int64_t rate = integer(v, opt);
             if (rate < 1 || rate > 100000) fail("--rate must be 1..100000");
             o.sampleRateHz = static_cast<int>(rate);
         }},
        {"--bpm", [&](auto& opt, auto v) { constantBpm = number(v, opt); }},
        {"--duration", [&](auto& opt, auto v) { durationSec = number(v, opt); }},
        {"--exercise",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 5, 5, opt);
             o.course = RateCourse::exerciseTest(number(f[0], opt), number(f[1], opt), number(f[2], opt),
                                                 number(f[3], opt), number(f[4], opt));
             courseGiven = true;
         }},
        {"--stages",
         [&](auto& opt, auto v) {
             o.course = RateCourse::steps(stageSteps(v, opt), kStageTransitionSec);
             courseGiven = true;
         }},
        {"--preset",
         [&](auto& opt, auto v) {
             if (v != "demonstration") fail("unknown value of " + opt + ": " + std::string(v));
             applyDemonstrationPreset(line);
             courseGiven = true;
         }},
        {"--rr-jitter", [&](auto& opt, auto v) { o.rrJitter = number(v, opt); }},
        {"--amplitude-jitter", [&](auto& opt, auto v) { o.amplitudeJitter = number(v, opt); }},
        {"--qrs", [&](auto& opt, auto v) { o.qrsMs = number(v, opt); }},
        {"--qtc", [&](auto& opt, auto v) { o.qtcMs = number(v, opt); }},
        {"--st",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 2, 2, opt);
             const auto lead = leadFromName(f[0]);
             if (!lead) fail("unknown lead for --st: " + std::string(f[0]));
             o.st.shifts.push_back({*lead, number(f[1], opt)});
         }},
        {"--st-bpm",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 2, 2, opt);
             o.st.onsetBpm = number(f[0], opt);
             o.st.fullBpm = number(f[1], opt);
         }},
        {"--wander",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 2, 2, opt);
             o.wander = {number(f[0], opt), number(f[1], opt)};
         }},
        {"--muscle",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 2, 2, opt);
             o.muscle = {number(f[0], opt), number(f[1], opt)};
         }},
        {"--mains",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 2, 2, opt);
             o.mains = {number(f[0], opt), number(f[1], opt)};
         }},
        {"--burst",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 4, 4, opt);
             o.bursts.push_back({electrode(f[0], opt), span(f[1], f[2], opt), number(f[3], opt)});
         }},
        {"--pvc",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 1, 2, opt);
             o.ectopy.ventricularProbability = number(f[0], opt);
             // Without a second field the coupling stays as it was, at the default of SynthOptions
             // or the value of an earlier --pvc.
             if (f.size() == 2) o.ectopy.ventricularCoupling = number(f[1], opt);
         }},
        {"--svpb",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 1, 2, opt);
             o.ectopy.supraventricularProbability = number(f[0], opt);
             if (f.size() == 2) o.ectopy.supraventricularCoupling = number(f[1], opt);
         }},
        {"--paced",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 2, 2, opt);
             o.pacedSpans.push_back(span(f[0], f[1], opt));
         }},
        {"--pause",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 2, 2, opt);
             o.pauses.push_back(span(f[0], f[1], opt));
         }},
        {"--electrode-off",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 3, 3, opt);
             o.electrodeOff.push_back({electrode(f[0], opt), span(f[1], f[2], opt)});
         }},
        {"--clip",
         [&](auto& opt, auto v) {
             const auto f = fields(v, 4, 4, opt);
             o.clipping.push_back({electrode(f[0], opt), span(f[1], f[2], opt), number(f[3], opt)});
         }},
    };
    // Every option takes exactly one value, and a value is not examined as an option: "--record
    // --frames out" makes "--frames" the record path and then fails on "out" as unknown.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const auto handler = handlers.find(arguments[i]);
        if (handler == handlers.end()) fail("unknown option " + arguments[i]);
        if (i + 1 >= arguments.size()) fail("missing value of " + arguments[i]);
        handler->second(arguments[i], arguments[i + 1]);
    }
    if (!courseGiven) o.course = RateCourse::constant(constantBpm, durationSec);
    // An empty path means "not given", here and in main, so --record with an empty value and no
    // --frames also fails.
    if (line.recordPath.empty() && line.framesPath.empty()) fail("nothing to write: give --record or --frames");
    return line;
}

SyntheticEcg synthesize(const CommandLine& line)
{
    SyntheticEcg ecg = EcgSynthesizer::synthesize(line.options);
    // Changes ecg in place, so the record, the annotations and the frames that main writes all
    // come from the cut recording.
    if (line.seamlessLoop) cutForSeamlessLoop(ecg, line.options.course);
    return ecg;
}

}  // namespace synthecg
