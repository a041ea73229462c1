/*
 * Builds the text of an XML table of exercise test protocols. builtInProtocols describes the
 * protocols as data: small helpers turn compact strings into a stage's children, and chained
 * Stages calls append the stages in run order. builtInProtocolTableText then writes the frame and
 * has appendProtocol and appendStage add the elements. Speeds, inclines and workloads are text all
 * the way, so they appear in the output just as they are spelled here, "16" staying different from
 * "16.0".
 */
#include "storage/BuiltInProtocols.h"

#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A stage's children after "phase" and "duration", by name, with their texts as written.
using Children = std::vector<std::pair<std::string, std::string>>;

// phase is a plain pointer, so it must point to text that outlives the stage, as the literals
// passed by Stages do.
struct Stage {
    const char* phase;
    int seconds;
    Children children;
};

// One protocol's stages in run order, added phase by phase.
class Stages {
public:
    // Wraps the single set of children in a list, because add makes one stage per entry. Each
    // phase call returns the object itself, which is what allows the chaining.
    Stages& rest(int seconds, Children children) { return add("REST", seconds, {std::move(children)}); }
    // One stage of that many seconds per entry of each.
    Stages& exercise(int seconds, const std::vector<Children>& each) { return add("EXERCISE", seconds, each); }
    // One stage per length, all with the same children.
    Stages& recovery(std::initializer_list<int> lengths, const Children& children)
    {
        // Lengths of 60, 180 and 300 give three stages in that order, each with its own copy of
        // the children.
        for (const int seconds : lengths)
            add("RECOVERY", seconds, {children});
        return *this;
    }
    // The reference points into this object and must not be kept beyond its life.
    const std::vector<Stage>& list() const { return stages_; }

private:
    // The one place where stages are appended, so the order of the calls is the order of the run.
    // An empty list adds no stage.
    Stages& add(const char* phase, int seconds, const std::vector<Children>& each)
    {
        for (const Children& children : each)
            stages_.push_back({phase, seconds, children});
        return *this;
    }

    std::vector<Stage> stages_;
};

// The three texts are written unescaped between single quotes, so they must not contain an
// apostrophe, an ampersand or a less-than sign.
struct Protocol {
    const char* name;
    const char* type;
    const char* mode;
    Stages stages;
};

// Treadmill targets as "speed/incline" or "speed/incline/mets".
Children treadmill(std::string_view targets)
{
    // Position alone decides the name, so the parts of a target must come in this order, and mets
    // cannot be given without an incline.
    constexpr std::array<const char*, 3> names = {"speed", "incline", "mets"};
    Children children;
    for (const char* name : names) {
        // At the last part no slash is found, so substr takes all that is left and the loop ends.
        // "5.4/0.0" gives speed 5.4 and incline 0.0 and no mets child at all, rather than an empty
        // one.
        const std::size_t end = targets.find('/');
        // The part is copied into a string of its own, so targets may view a temporary, as it does
        // in balkeWareInclines.
        children.emplace_back(name, targets.substr(0, end));
        if (end == std::string_view::npos) break;
        targets.remove_prefix(end + 1);
    }
    return children;
}

// Makes one set of children per target text, in the order given, ready for Stages::exercise.
std::vector<Children> treadmill(std::initializer_list<std::string_view> each)
{
    std::vector<Children> stages;
    for (const std::string_view targets : each)
        stages.push_back(treadmill(targets));
    return stages;
}

// The text goes out as it stands, so the caller supplies the decimals, as in "25.0".
Children workload(const char* watts)
{
    return {{"workload", watts}};
}

std::vector<Children> workloads(std::initializer_list<const char*> each)
{
    std::vector<Children> stages;
    for (const char* watts : each)
        stages.push_back(workload(watts));
    return stages;
}

// Takes a std::string because doses assembles its texts at run time.
Children comment(const std::string& text)
{
    return {{"comment", text}};
}

// "Dosis 1" to "Dosis 10".
std::vector<Children> doses()
{
    std::vector<Children> stages;
    for (int dose = 1; dose <= 10; ++dose)
        stages.push_back(comment("Dosis " + std::to_string(dose)));
    return stages;
}

// 5.4 km/h with the incline from 2 % to 25 %, one point more per stage.
std::vector<Children> balkeWareInclines()
{
    std::vector<Children> stages;
    // Both ends are included, so this makes 24 stages; at the 60 s each that the table gives them,
    // they last 24 minutes.
    for (int incline = 2; incline <= 25; ++incline)
        stages.push_back(treadmill("5.4/" + std::to_string(incline) + ".0"));
    return stages;
}

// 300 s of rest, the exercise stages, then recovery; rest and recovery stand still at 1 MET.
Stages treadmillStages(int exerciseSeconds, std::initializer_list<std::string_view> exercise,
                       std::initializer_list<int> recoveryLengths)
{
    const Children atRest = treadmill("0.0/0.0/1.0");
    // All exercise stages share one length here. A protocol that mixes lengths, such as Balke-Ware
    // with 120 s and then 60 s, chains the Stages calls itself.
    return Stages().rest(300, atRest).exercise(exerciseSeconds, treadmill(exercise)).recovery(recoveryLengths, atRest);
}

// Rest, the exercise stages, then recovery, without load outside the exercise.
Stages ergometerStages(int restSeconds, int exerciseSeconds, std::initializer_list<const char*> exercise,
                       std::initializer_list<int> recoveryLengths)
{
    // The rest length is a parameter because the two Balke ergometer protocols rest for 120 s and
    // the other callers for 300 s.
    return Stages()
        .rest(restSeconds, workload("0.0"))
        .exercise(exerciseSeconds, workloads(exercise))
        .recovery(recoveryLengths, workload("0.0"));
}

std::vector<Protocol> builtInProtocols()
{
    // Who and Astrand each receive a copy of these stages, so a change here alters both. One rest,
    // eight exercise and three recovery stages give each a stageCount of 12.
    const Stages whoStages = ergometerStages(
        300, 180, {"25.0", "50.0", "75.0", "100.0", "125.0", "150.0", "175.0", "200.0"}, {60, 180, 300});
    // The order of the entries is the order of the protocols in the text. A protocol may leave out
    // phases: Ramp has no exercise stages, and ECG consists of a rest alone.
    return {
        {"Bruce", "TREADMILL", "STAGE",
         treadmillStages(180,
                         {"2.7/10.0/4.5", "4.0/12.0/7.0", "5.4/14.0/10.0", "6.7/16.0/13.0", "8.0/18.0/16",
                          "8.8/20.0/18", "9.8/20.0/20", "10.4/20.0/22", "11.2/20.0/23"},
                         {60, 180, 300})},
        {"Balke-Ware", "TREADMILL", "STAGE",
         Stages()
             .rest(300, treadmill("0.0/0.0"))
             .exercise(120, {treadmill("5.4/0.0")})
             .exercise(60, balkeWareInclines())
             .recovery({60, 180, 300}, treadmill("0.0/0.0"))},
        {"Bruce modificado", "TREADMILL", "STAGE",
         treadmillStages(
             180,
             {"2.7/0.0/2.0", "2.7/5.0/3.0", "2.7/10.0/4.5", "4.0/12.0/7.0", "5.4/14.0/10.0", "6.7/16.0/13.0",
              "8.0/18.0/16.0", "8.8/20.0/18.0", "9.8/20.0/20.0", "10.4/20.0/22.0", "11.2/20.0/23.0"},
             {60, 180, 300})},
        {"Naughton", "TREADMILL", "STAGE",
         treadmillStages(180,
                         {"1.6/0.0/1.6", "3.2/0.0/2.0", "3.2/3.5/3.0", "3.2/7.0/4.0", "3.2/10.0/5.0", "3.2/14.0/6.0",
                          "3.2/17.5/7.0", "3.2/20.0/8.0"},
                         {60, 180, 300})},
        {"Naughton Modificado", "TREADMILL", "STAGE",
         treadmillStages(120,
                         {"3.2/0.0/2.0", "3.2/7.0/4.0", "3.2/14.0/6.0", "4.8/12.0/8.0", "5.44/14.0/10.0",
                          "5.6/16.0/12.0", "6.72/18.0/14.0", "8.0/20.0/16.0", "8.8/2.0/18.0", "9.6/2.0/20.0"},
                         {60, 180, 300})},
        {"Deportes recreativos", "TREADMILL", "STAGE",
         treadmillStages(
             60,
             {"4.8/2.0/3.8", "6.4/2.0/5.0", "8.0/2.0/6.4", "9.6/2.0/7.7", "11.2/2.0/8.9", "12.8/2.0/10.0",
              "14.4/2.0/11.5", "16.0/2.0/12.8", "17.6/2.0/14.0", "19.2/2.0/15.3", "19.2/5.0/20.2", "19.2/10.0/24.0"},
             {120, 180})},
        {"Ramp", "TREADMILL", "RAMP", Stages().rest(300, treadmill("0.0/0.0")).recovery({180}, treadmill("0.0/0.0"))},
        {"Who", "ERGOMETER", "STAGE", whoStages},
        {"Astrand", "ERGOMETER", "STAGE", whoStages},
        {"Astrand Modificado", "ERGOMETER", "STAGE",
         ergometerStages(300, 180, {"25.0", "50.0", "75.0", "100.0", "150.0", "200.0", "250.0", "300.0"},
                         {60, 180, 300})},
        {"Astrand (hombre)", "ERGOMETER", "STAGE",
         ergometerStages(300, 120, {"100.0", "150.0", "200.0", "250.0", "300.0"}, {60, 120, 300})},
        {"Astrand (mujer)", "ERGOMETER", "STAGE",
         ergometerStages(300, 120, {"50.0", "75.0", "100.0", "125.0", "150.0"}, {60, 120, 300})},
        {"Balke (Femenino)", "ERGOMETER", "STAGE",
         ergometerStages(120, 120, {"25.0", "50.0", "75.0", "100.0", "125.0", "150.0", "175.0", "200.0"},
                         {60, 180, 300})},
        {"Balke (Masculino)", "ERGOMETER", "STAGE",
         ergometerStages(120, 120, {"50.0", "75.0", "100.0", "125.0", "150.0", "175.0", "200.0", "225.0"},
                         {60, 180, 300})},
        {"Escaleriforme deportista", "ERGOMETER", "STAGE",
         Stages()
             .rest(180, workload("0.0"))
             .exercise(180, workloads({"50.0"}))
             .exercise(120, workloads({"150.0", "200.0", "250.0"}))
             .exercise(180, workloads({"300.0"}))
             .exercise(120, workloads({"350.0", "400.0"}))
             .recovery({60, 120, 180}, workload("0.0"))},
        {"ECG", "ECG", "STAGE",
         Stages().rest(
             300,
             {{"comment", "ECG - paciente en reposo"}, {"printStage", "1"}, {"stageVisible", "0"}, {"takeBP", "0"}})},
        // These two comments are stored with a question mark for the accented letter, as they always were.
        {"Dipiridamol", "GENERIC", "STAGE",
         Stages().rest(300, comment("Pre-infusi?n")).exercise(300, doses()).recovery({300}, comment("Post-infusi?n"))},
        {"Dobutamina", "GENERIC", "STAGE",
         Stages().rest(300, comment("Pre-infusi?n")).exercise(180, doses()).recovery({300}, comment("Post-infusi?n"))},
    };
}

// Durations are whole seconds, so the decimal is added as text and 180 is written as 180.0.
void appendStage(std::string& text, int order, const Stage& stage)
{
    text += "\t\t<stage order='" + std::to_string(order) + "'>\n";
    text += "\t\t\t<phase>" + std::string(stage.phase) + "</phase>\n";
    text += "\t\t\t<duration>" + std::to_string(stage.seconds) + ".0</duration>\n";
    // The children follow in the order they were added. Names become tags and values are not
    // escaped, so both must already be valid as XML.
    for (const auto& [name, value] : stage.children)
        text += "\t\t\t<" + name + ">" + value + "</" + name + ">\n";
    text += "\t\t</stage>\n";
}

void appendProtocol(std::string& text, const Protocol& protocol)
{
    const std::vector<Stage>& stages = protocol.stages.list();
    // stageCount is taken from the list itself, so it agrees with the number of stage elements
    // written below.
    text += "\t<protocol name='" + std::string(protocol.name) + "' type='" + protocol.type + "' mode='" +
            protocol.mode + "' stageCount='" + std::to_string(stages.size()) + "'>\n";
    // The order attribute counts from 1, so index 0 is written as order 1.
    for (std::size_t index = 0; index < stages.size(); ++index)
        appendStage(text, static_cast<int>(index) + 1, stages[index]);
    text += "\t</protocol>\n";
}

}  // namespace

std::string builtInProtocolTableText()
{
    // The declared encoding binds every text in the table: a character outside ASCII would have to
    // be stored as its ISO-8859-1 byte.
    std::string text = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<protocolTable version='2'>\n";
    // The loop keeps the returned vector alive until it ends, so the references to its protocols
    // stay valid. The table is built afresh on each call.
    for (const Protocol& protocol : builtInProtocols())
        appendProtocol(text, protocol);
    text += "</protocolTable>\n";
    return text;
}
