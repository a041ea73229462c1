/*
 * Checks the text format that stores the true beats of a synthetic recording, from writing through
 * reading to refusal of damaged text. Beats come from a seeded synthesis, are written to a string
 * and read back through TruthFile::read. The damage tests start from that good text and cut it,
 * replace parts of it or change single digits. They rely on three header lines followed by one row
 * per beat and lead, with a beat's rows next to each other.
 */
#include "ecgsynth/TruthFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Exception.h"

namespace truth_file_test {

using namespace ecgsynth;

namespace {

// Four seconds with ectopic beats, an ST shift and a paced span give rows of varied content, and
// the fixed seed makes every call return the same beats.
std::vector<BeatTruth> someBeats()
{
    SynthOptions options;
    options.course = RateCourse::constant(90, 4);
    options.ectopy = {0.3, 0.3, 0.6, 0.7};
    options.st.shifts = {{Lead::V5, -120}};
    options.pacedSpans = {{3, 1}};
    options.seed = 5;
    return EcgSynthesizer::synthesize(options).beats;
}

std::string written(const std::vector<BeatTruth>& beats)
{
    std::ostringstream out;
    TruthFile::write(out, 1000, beats);
    return out.str();
}

// The beats of `text`, or nothing when the reader refuses it.
std::optional<std::vector<BeatTruth>> readBack(const std::string& text)
{
    std::istringstream in(text);
    try {
        return TruthFile::read(in).beats;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Compares the floating-point values exactly, so it suits only beats that have both been through
// the text. Freshly synthesized beats can differ by the rounding to three decimals.
bool same(const BeatTruth& a, const BeatTruth& b)
{
    if (a.sample != b.sample || a.type != b.type || a.rrMs != b.rrMs || a.bpm != b.bpm) return false;
    for (std::size_t lead = 0; lead < a.leads.size(); ++lead) {
        const LeadTruth& x = a.leads[lead];
        const LeadTruth& y = b.leads[lead];
        if (x.qrsOnsetSample != y.qrsOnsetSample || x.jPointSample != y.jPointSample || x.isoUv != y.isoUv ||
            x.st60Uv != y.st60Uv || x.st80Uv != y.st80Uv) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST(TruthFile, WritesOneTabSeparatedLinePerBeatAndLead)
{
    BeatTruth beat;
    beat.sample = 388;
    beat.type = BeatType::Paced;
    beat.rrMs = 812.5;
    beat.bpm = 72;
    beat.leads[1] = {350, 440, -1.25, 20.5, 40.0625};
    std::istringstream in(written({beat}));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "# synthetic ECG truth");
    std::getline(in, line);
    EXPECT_EQ(line, "sample_rate_hz\t1000");
    std::getline(in, line);
    EXPECT_EQ(line, "beat\tsample\ttype\trr_ms\tbpm\tlead\tqrs_onset\tj_point\tiso_uv\tst60_uv\tst80_uv");
    std::getline(in, line);
    EXPECT_EQ(line, "0\t388\t/\t812.500\t72.000\tI\t0\t0\t0.000\t0.000\t0.000");
    std::getline(in, line);
    EXPECT_EQ(line, "0\t388\t/\t812.500\t72.000\tII\t350\t440\t-1.250\t20.500\t40.062");
    int more = 0;
    while (std::getline(in, line))
        ++more;
    // Thirteen leads make thirteen rows, and two of them were read above.
    EXPECT_EQ(more, 11);
}

TEST(TruthFile, ReadsBackWhatItWrote)
{
    const std::vector<BeatTruth> beats = someBeats();
    std::istringstream in(written(beats));
    const TruthFile::Contents read = TruthFile::read(in);
    EXPECT_EQ(read.sampleRateHz, 1000);
    ASSERT_EQ(read.beats.size(), beats.size());
    for (std::size_t i = 0; i < beats.size(); ++i) {
        EXPECT_EQ(read.beats[i].sample, beats[i].sample);
        EXPECT_EQ(read.beats[i].type, beats[i].type);
        // Three decimals leave an error of at most half of 0.001, hence the tolerance of 5e-4.
        EXPECT_NEAR(read.beats[i].rrMs, beats[i].rrMs, 5e-4);
        for (int lead = 0; lead < kLeadCount; ++lead) {
            const LeadTruth& a = read.beats[i].leads[static_cast<std::size_t>(lead)];
            const LeadTruth& b = beats[i].leads[static_cast<std::size_t>(lead)];
            EXPECT_EQ(a.qrsOnsetSample, b.qrsOnsetSample);
            EXPECT_EQ(a.jPointSample, b.jPointSample);
            EXPECT_NEAR(a.st80Uv, b.st80Uv, 5e-4);
        }
    }
}

TEST(TruthFile, RefusesAMalformedFileNamingTheLine)
{
    const std::string good = written(someBeats());
    // The newline in the search ties the match to the start of a row, and adding 1 steps past it.
    const std::size_t firstRow = good.find("\n0\t") + 1;
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    auto replaced = [&good](std::size_t at, std::size_t length, const std::string& with) {
        return std::string(good).replace(at, length, with);
    };
    const Case cases[] = {
        {"empty", "", "TruthFile: malformed line 1"},
        {"no rate", replaced(good.find("1000"), 4, "x"), "TruthFile: malformed line 2"},
        {"unknown type", replaced(good.find("\tN\t") + 1, 1, "Q"), "TruthFile: malformed line 4"},
        {"a lead missing", replaced(firstRow, good.find('\n', firstRow) + 1 - firstRow, ""),
         "TruthFile: malformed line 4"},
        {"cut short", good.substr(0, good.rfind("\n", good.size() - 2) + 1), "TruthFile: malformed line "},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        try {
            TruthFile::read(in);
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << c.what << ": " << e.message();
        }
    }
}

// Only a cut right after a beat's last line leaves a readable file, and it
// reads as the beats before the cut, unchanged; a cut inside a number is refused.
TEST(TruthFile, AFileCutShortNeverReadsAsChangedBeats)
{
    const std::string good = written(someBeats());
    // The reference beats are read from the text instead of taken from someBeats(), because same()
    // needs values that are already rounded.
    const std::vector<BeatTruth> beats = *readBack(good);
    const std::string throughFirstBeat = good.substr(0, good.find("\n1\t") + 1);
    // Dropping three characters takes the newline and two decimals, so 40.062 would become 40.0,
    // which is still a valid number. The reader has to notice the missing line end.
    const std::string cutInsideANumber = throughFirstBeat.substr(0, throughFirstBeat.size() - 3);
    EXPECT_FALSE(readBack(cutInsideANumber)) << cutInsideANumber.substr(cutInsideANumber.size() - 40);
    // Every cut position is tried up to 200 characters past the first beat, then every seventh,
    // which bounds the number of parses.
    for (std::size_t cut = 0; cut < good.size(); cut += cut < throughFirstBeat.size() + 200 ? 1 : 7) {
        const auto read = readBack(good.substr(0, cut));
        if (!read) continue;
        // Index cut - 1 is valid because the empty text of cut 0 is refused and skipped above.
        EXPECT_EQ(good[cut - 1], '\n') << cut;
        ASSERT_LT(read->size(), beats.size()) << "cut at " << cut;
        for (std::size_t b = 0; b < read->size(); ++b)
            ASSERT_TRUE(same((*read)[b], beats[b])) << "cut at " << cut << ", beat " << b;
    }
}

// Every line of a beat repeats its beat, sample, type, rr and bpm columns, so
// one changed digit there leaves the beat's lines disagreeing.
TEST(TruthFile, RefusesABeatWhoseLinesDisagree)
{
    const std::string good = written(someBeats());
    std::mt19937 dice(2026);
    const std::size_t firstRow = good.find("\n0\t") + 1;
    int changed = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = good;
        // Picks a random character in the rows and goes back to the start of its line. The range
        // leaves out the final newline, so the result cannot be the end of the text.
        std::size_t at = text.rfind('\n', firstRow + dice() % (text.size() - firstRow - 1)) + 1;
        // Skipping zero to four tabs lands on one of the five columns that a beat's rows share.
        for (std::size_t tabs = dice() % 5; tabs > 0; --tabs)
            at = text.find('\t', at) + 1;
        if (text[at] < '0' || text[at] > '9') continue;
        // Adds 1 to 9 modulo 10, so the digit always changes: 7 with 9 added becomes 6.
        text[at] = static_cast<char>('0' + (text[at] - '0' + 1 + static_cast<int>(dice() % 9)) % 10);
        ++changed;
        EXPECT_FALSE(readBack(text)) << "accepted with line " << text.substr(text.rfind('\n', at) + 1, 40);
    }
    // Rounds that land on a character other than a digit, such as the type N, are skipped, so this
    // makes sure enough rounds really tested something.
    EXPECT_GT(changed, 100);
}

}  // namespace truth_file_test
