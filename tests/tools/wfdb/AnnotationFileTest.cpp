/*
 * Checks the reader and writer of WFDB annotation files against reference records with known
 * totals, against bytes laid out by hand, and against each other in a round trip. parseAnnotations
 * and encodeAnnotations work on byte strings in memory, while readAnnotations and writeAnnotations
 * go through a path. sample() supplies one list to both the byte layout test and the round trip,
 * so a change to it must be matched in the expected bytes. The tests on reference records skip
 * themselves when that data is absent; the others make their own input.
 */
#include "wfdb/AnnotationFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>

#include "platform/Exception.h"
#include "support/TempFolder.h"
#include "tools/wfdb/ReferenceData.h"

namespace annotation_file_test {

namespace {

using testing::HasSubstr;
using wfdb::Annotation;

// Codes without a mnemonic would gather under the empty string and show up as an extra entry,
// because the caller compares the whole map.
std::map<std::string, int> countByMnemonic(const std::vector<Annotation>& annotations)
{
    std::map<std::string, int> counts;
    for (const Annotation& a : annotations)
        ++counts[std::string(wfdb::annotationMnemonic(a.code))];
    return counts;
}

Annotation make(std::int64_t sample, int code, int subtype = 0, int chan = 0, int num = 0, std::string aux = {})
{
    return {sample, code, subtype, chan, num, std::move(aux)};
}

int beatCount(const std::vector<Annotation>& annotations)
{
    int beats = 0;
    for (const Annotation& a : annotations)
        beats += wfdb::isBeatAnnotation(a.code) ? 1 : 0;
    return beats;
}

TEST(AnnotationFileTest, Record100HoldsTheKnownBeatTotals)
{
    const std::string folder = referenceDataFolder("mitdb");
    if (folder.empty()) GTEST_SKIP() << referenceDataAbsent("mitdb");
    const std::vector<Annotation> annotations = wfdb::readAnnotations(folder + "/100.atr");

    // The totals agree with one another: 2239 N, 33 A and 1 V make the 2273 beats, and the one
    // rhythm change, which is not a beat, brings the list to 2274.
    ASSERT_EQ(annotations.size(), 2274u);
    EXPECT_EQ(beatCount(annotations), 2273);
    EXPECT_EQ(countByMnemonic(annotations), (std::map<std::string, int>{{"N", 2239}, {"A", 33}, {"V", 1}, {"+", 1}}));
    EXPECT_EQ(annotations[0], (Annotation{18, wfdb::kRhythmChange, 0, 0, 0, "(N"}));
    EXPECT_EQ(annotations[1], (Annotation{77, wfdb::kNormal, 0, 0, 0, ""}));
    EXPECT_EQ(annotations[2].sample, 370);
    EXPECT_LT(annotations.back().sample, 650000);
}

// 232 has pauses longer than 1023 samples, stored with SKIP words.
TEST(AnnotationFileTest, Record232ReadsAcrossItsSkipWords)
{
    const std::string folder = referenceDataFolder("mitdb");
    if (folder.empty()) GTEST_SKIP() << referenceDataAbsent("mitdb");
    const std::vector<Annotation> annotations = wfdb::readAnnotations(folder + "/232.atr");

    ASSERT_EQ(annotations.size(), 1816u);
    EXPECT_EQ(beatCount(annotations), 1780);
    // An ordinary word has 10 bits for the interval, 1023 at most, so a longer gap shows that a
    // SKIP was read and added to the time.
    std::int64_t longestGap = 0;
    for (std::size_t i = 1; i < annotations.size(); ++i) {
        ASSERT_GE(annotations[i].sample, annotations[i - 1].sample) << i;
        longestGap = std::max(longestGap, annotations[i].sample - annotations[i - 1].sample);
    }
    EXPECT_GT(longestGap, 1023);
    EXPECT_LT(annotations.back().sample, 650000);
}

// Neighbours are picked for the encoder's choices: two annotations on one sample (interval 0),
// gaps of 1024 and 1023 on either side of the SKIP limit, and 70000, which fills both halves of
// the 32-bit interval. chan 1 and num 5 persist into the N at 1101 and go back to 0 at 2124, while
// the subtype of -1 does not carry over.
std::vector<Annotation> sample()
{
    return {
        {18, wfdb::kRhythmChange, 0, 0, 0, "(N"},        {77, wfdb::kNormal, 0, 0, 0, ""},
        {77, wfdb::kPrematureVentricular, -1, 1, 5, ""}, {1101, wfdb::kNormal, 0, 1, 5, ""},
        {2124, wfdb::kAtrialPremature, 0, 0, 0, "(AFL"}, {72124, wfdb::kNormal, 0, 0, 0, ""},
    };
}

TEST(AnnotationFileTest, EncodesSkipAndPseudoAnnotationWordsAsTheFormatLaysThemOut)
{
    // An annotation word is 16 bits, low byte first, with the code in the top 6 bits and the
    // interval in the low 10: \x12\x70 is 0x7012, code 28 and interval 18. The N at 77 then has
    // interval 77 - 18 = 59, or 0x3B. The explicit length of 50 is needed because a plain literal
    // would end at its first NUL byte.
    const std::string expected(
        "\x12\x70\x03\xFC(N\x00\x00"                    // + at 18, aux "(N" with its NUL and a pad byte
        "\x3B\x04"                                      // N at 77
        "\x00\x14\xFF\xF7\x01\xF8\x05\xF0"              // V at 77, SUB -1, CHN 1, NUM 5
        "\x00\xEC\x00\x00\x00\x04\x00\x04"              // SKIP 1024, N; chan and num carry over
        "\xFF\x23\x00\xF8\x00\xF0\x05\xFC(AFL\x00\x00"  // A after 1023, CHN 0, NUM 0, aux
        "\x00\xEC\x01\x00\x70\x11\x00\x04"              // SKIP 70000 (high word first), N
        "\x00\x00",
        50);
    // Both directions are held to the same bytes, so an error made alike in encoder and parser,
    // which a round trip would not notice, still fails here.
    EXPECT_EQ(wfdb::encodeAnnotations(sample()), expected);
    EXPECT_EQ(wfdb::parseAnnotations(expected, "t.atr"), sample());
}

TEST(AnnotationFileTest, WritesAndReadsBackLongGapsAndEveryFieldRange)
{
    std::vector<Annotation> annotations = sample();
    const std::int64_t last = annotations.back().sample;
    // INT32_MAX is the longest gap the writer accepts. The sum does not overflow because last is
    // 64 bits wide.
    annotations.push_back({last + INT32_MAX, wfdb::kRhythmChange, 127, 255, -128, "(VT"});
    // Interval 0 after the longest gap, with the aux text at its limit of 254 bytes and subtype
    // and num at the ends opposite to the annotation before.
    annotations.push_back({last + INT32_MAX, wfdb::kComment, -128, 0, 127, std::string(254, 'x')});
    annotations.push_back({last + INT32_MAX + 1, wfdb::kNormal, 0, 0, -3, ""});
    TempFolder folder;
    wfdb::writeAnnotations(folder.file("syn.atr"), annotations);
    EXPECT_EQ(wfdb::readAnnotations(folder.file("syn.atr")), annotations);
}

TEST(AnnotationFileTest, RefusesDamagedFilesWithTheByteWhereTheyGoWrong)
{
    struct Case {
        std::string bytes;
        const char* message;
    };
    // The position is that of the broken piece. An aux text of 3 bytes that is whole but lacks its
    // pad byte is reported at byte 7, where the pad belongs. In the last case the SKIP halves
    // 0xFFFF and 0xFFFB make -5 and the N adds 1, so the annotation would fall at sample -4.
    const Case cases[] = {
        {"", "t.atr: ends at byte 0 without its end word"},
        {"\x3B", "t.atr: cut inside a word at byte 0"},
        {"\x3B\x04", "t.atr: ends at byte 2 without its end word"},
        {"\x3B\x04\x3B", "cut inside a word at byte 2"},
        {std::string("\x00\xEC\x00", 3), "cut inside a SKIP interval at byte 2"},
        {std::string("\x00\xEC\x00\x00\x01", 5), "cut inside a SKIP interval at byte 4"},
        {"\x3B\x04\x05\xFC(AF", "cut inside an aux text at byte 4"},
        {std::string("\x3B\x04\x03\xFC(N\x00", 7), "cut inside an aux text at byte 7"},
        {std::string("\x00\xDC\x00\x00", 4), "code 55 at byte 0 is not an annotation code"},
        {std::string("\x3B\x04\x00\xC8\x00\x00", 6), "code 50 at byte 2 is not an annotation code"},
        {std::string("\x02\xFC(N\x00\x00", 6), "AUX at byte 0 comes before any annotation"},
        {std::string("\xFF\xF7\x00\x00", 4), "SUB at byte 0 comes before any annotation"},
        {std::string("\x00\xEC\xFF\xFF\xFB\xFF\x01\x04\x00\x00", 10),
         "annotation at byte 6 falls before the record start"},
    };
    for (const Case& c : cases) {
        try {
            wfdb::parseAnnotations(c.bytes, "t.atr");
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.bytes);
        } catch (const Exception& e) {
            EXPECT_THAT(e.message(), HasSubstr(c.message)) << testing::PrintToString(c.bytes);
        }
    }
}

TEST(AnnotationFileTest, NumAndChanCarryOverAndANegativeSkipThatStaysInTheRecordIsAccepted)
{
    // NUM 3 stands before any annotation and is accepted as the starting value, unlike SUB and
    // AUX. N falls at 10, CHN 2 then applies to it, and the next N at 20 inherits both. The SKIP
    // of -2 puts V at 18, so parsed annotations may step back in time, which the writer refuses.
    const std::string bytes("\x03\xF0\x0A\x04\x02\xF8\x0A\x04\x00\xEC\xFF\xFF\xFE\xFF\x00\x14\x00\x00", 18);
    const std::vector<Annotation> annotations = wfdb::parseAnnotations(bytes, "t.atr");
    EXPECT_EQ(annotations, (std::vector<Annotation>{{10, wfdb::kNormal, 0, 2, 3, ""},
                                                    {20, wfdb::kNormal, 0, 2, 3, ""},
                                                    {18, wfdb::kPrematureVentricular, 0, 2, 3, ""}}));
}

TEST(AnnotationFileTest, RefusesAnnotationsItCannotStore)
{
    struct Case {
        Annotation bad;
        const char* message;
    };
    // The bad annotation follows a good one at sample 10, hence index 1 in the messages. Sample -1
    // is also earlier than 10, but has to be reported as lying before the record start. Code 59 is
    // refused because in the file it marks a SKIP.
    const Case cases[] = {
        {make(-1, wfdb::kNormal), "annotation 1: sample -1 is before the record start"},
        {make(5, wfdb::kNormal), "annotation 1: sample 5 comes before the previous one's 10"},
        {make(10LL + INT32_MAX + 1, wfdb::kNormal), "annotation 1: more than 2^31 - 1 samples after the previous one"},
        {make(20, 0), "annotation 1: code 0 is outside 1..49"},
        {make(20, 59), "code 59 is outside 1..49"},
        {make(20, wfdb::kNormal, 128), "subtype 128 is outside -128..127"},
        {make(20, wfdb::kNormal, 0, 256), "chan 256 is outside 0..255"},
        {make(20, wfdb::kNormal, 0, -1), "chan -1 is outside 0..255"},
        {make(20, wfdb::kNormal, 0, 0, -129), "num -129 is outside -128..127"},
        {make(20, wfdb::kNormal, 0, 0, 0, std::string(255, 'x')), "aux text of 255 bytes is over 254"},
        {make(20, wfdb::kNormal, 0, 0, 0, std::string("a\0b", 3)), "aux text holds a NUL byte"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::vector<Annotation> annotations{make(10, wfdb::kNormal), c.bad};
        try {
            wfdb::writeAnnotations(folder.file("bad.atr"), annotations);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const Exception& e) {
            EXPECT_THAT(e.message(), HasSubstr(c.message));
        }
    }
    // One check after the loop serves all cases, since they share the file name: a single case
    // that created the file before refusing would leave it behind.
    EXPECT_FALSE(std::filesystem::exists(folder.file("bad.atr"))) << "nothing is written for refused annotations";
}

}  // namespace

}  // namespace annotation_file_test
