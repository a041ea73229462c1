#include "ecgsynth/TruthFile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Exception.h"

using namespace ecgsynth;

namespace {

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
            EXPECT_EQ(e.message().rfind(c.message, 0), 0u) << c.what << ": " << e.message();
        }
    }
}
