/*
 * Checks how ini text held in memory is split into sections, entry lines and integers. The fixed
 * cases cover line breaks, trimming, repeated sections and number ranges. The last test then
 * damages valid archive comments with seeded random bytes and checks rules that must hold for
 * whatever text results. There each entry line is also read again through a small ini text of its
 * own, and the two readings must agree.
 */
#include "platform/MemoryIniFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/Random.h"

namespace memory_ini_file_test {

namespace {

std::vector<std::string> linesOf(const StringList& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

TEST(MemoryIniFileTest, AnArchiveCommentGivesItsEntryLinesInOrder)
{
    const std::vector<std::string> expected{"StudyID=3", "StudyID=7"};
    // As this system writes it, and as Info-ZIP's "zip -z" stores it (CR LF, no final break).
    for (const std::string text :
         {"[ergoArchive]\n\nStudyID=3\nStudyID=7\n \n", "[ergoArchive]\r\n\r\nStudyID=3\r\nStudyID=7\r\n ",
          "[ergoArchive]\rStudyID=3\rStudyID=7"}) {
        SCOPED_TRACE(text);
        const MemoryIniFile ini(text);
        EXPECT_EQ(linesOf(ini.ReadSectionValues("ergoArchive")), expected);
        EXPECT_EQ(linesOf(ini.ReadSectionValues("ERGOARCHIVE")), expected);
        // The name occurs twice in the section, and a single read gives the first value, 3. The
        // second one, 7, can be reached only through the section's lines.
        EXPECT_EQ(ini.ReadInteger("ergoarchive", "studyid", 0), 3);
    }
}

TEST(MemoryIniFileTest, LinesAreTrimmedCommentsAndStrayLinesSkippedAndTheFirstSectionCounts)
{
    const MemoryIniFile ini(
        "before=ignored\n"
        "  [ One ]  \n"
        "; a comment\n"
        "\t key \t=  some value \t\n"
        "no equals sign here\n"
        "=empty name\n"
        "  ; an indented comment\n"
        "[two]\n"
        "key=2\n"
        "[ONE]\n"
        "key=shadowed\n");
    // Blanks around the name and the value are gone, but those inside the value stay. A line
    // without an equals sign is still listed here, though no value can be read through it below.
    // The second [ONE] adds nothing, so "key=shadowed" is missing.
    EXPECT_EQ(linesOf(ini.ReadSectionValues("one")),
              (std::vector<std::string>{"key=some value", "no equals sign here", "=empty name"}));
    EXPECT_EQ(ini.ReadString("one", "KEY", "default"), "some value");
    EXPECT_EQ(ini.ReadString("one", "no equals sign here", "default"), "default");
    // An empty name is a name like the others: it finds the line that starts with the equals sign.
    EXPECT_EQ(ini.ReadString("one", "", "default"), "empty name");
    EXPECT_EQ(ini.ReadString("three", "key", "default"), "default");
    EXPECT_EQ(ini.ReadInteger("two", "key", 0), 2);
    // Text ahead of the first header belongs to no section, so neither its name nor an empty
    // section name brings it up.
    EXPECT_TRUE(ini.ReadSectionValues("before").empty());
    EXPECT_TRUE(MemoryIniFile("").ReadSectionValues("").empty());
}

TEST(MemoryIniFileTest, IntegersAreDecimalAndInRangeElseTheDefault)
{
    struct Case {
        const char* value;
        int expected;
    };
    // The smallest int is written as a subtraction because 2147483648 does not fit an int as a
    // literal. One step past the upper limit gives the default, -1, and not a wrapped or clamped
    // number. Hexadecimal forms, fractions and trailing text give the default too.
    const Case cases[] = {{"12", 12},
                          {"-4", -4},
                          {"+4", 4},
                          {"007", 7},
                          {"2147483647", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"2147483648", -1},
                          {"99999999999999999999999", -1},
                          {"x", -1},
                          {"12x", -1},
                          {"0x10", -1},
                          {"$10", -1},
                          {"1.5", -1},
                          {"1 2", -1},
                          {"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(
            MemoryIniFile(std::string("[ergoNumber]\nStudyID=") + c.value).ReadInteger("ergoNumber", "StudyID", -1),
            c.expected);
    }
    EXPECT_EQ(MemoryIniFile("[ergoNumber]\n").ReadInteger("ergoNumber", "StudyID", -1), -1);
}

// Bytes that mean something to the reader.
constexpr char kMeaningfulBytes[] =
    "[]=;\r\n \t\x00\x7f\xff"
    "0123456789-+StudyIDergoArchive";
// The length is given explicitly because the array holds a zero byte, where a view made from the
// bare pointer would end. The 1 taken off is the closing terminator. The literal is split after
// \xff because a hex escape would otherwise take in the digits that follow.
constexpr std::string_view kMeaningful(kMeaningfulBytes, sizeof kMeaningfulBytes - 1);

bool isBlankByte(char c)
{
    // Without the cast, a byte such as 0xff is negative where char is signed and would count as
    // blank. Control bytes and the zero byte are blank here, while 0x7f is not.
    return static_cast<unsigned char>(c) <= ' ';
}

// Mutated archive comments: every entry line comes out as one trimmed line
// with its "=" unpadded, and every number read agrees with its text.
TEST(MemoryIniFileTest, MutatedCommentsReadAsWellFormedLines)
{
    const std::string seeds[] = {"[ergoArchive]\n\nStudyID=3\nStudyID=7\n \n",
                                 "[ergoArchive]\r\n\r\nStudyID=3\r\nStudyID=7\r\n "};
    // The seed also picks the text: odd seeds take the CR LF comment and even ones the LF comment.
    // Each failure prints its seed, which is enough to repeat the case.
    for (std::uint64_t seed = 1; seed <= 4000; ++seed) {
        Random random(seed);
        const std::string text = mutatedBytes(seeds[seed % 2], random, kMeaningful, 0, seeds[seed % 2].size());
        const MemoryIniFile ini(text);
        for (const std::string section : {"ergoArchive", "ergoarchive", "", "StudyID"}) {
            const StringList lines = ini.ReadSectionValues(section);
            for (std::size_t i = 0; i < lines.count(); ++i) {
                const std::string& line = lines.entry(i);
                ASSERT_FALSE(line.empty()) << "seed " << seed;
                ASSERT_FALSE(isBlankByte(line.front()) || isBlankByte(line.back())) << "seed " << seed;
                ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << "seed " << seed;
                ASSERT_NE(line.front(), ';') << "seed " << seed;
                const auto equals = line.find('=');
                if (equals == std::string::npos) continue;
                // The equals sign may be the first character, as in "=value", and then there is no
                // byte before it to look at.
                ASSERT_FALSE(equals > 0 && isBlankByte(line[equals - 1])) << "seed " << seed;
                // A line may also end at its equals sign, when the value is empty.
                ASSERT_FALSE(equals + 1 < line.size() && isBlankByte(line[equals + 1])) << "seed " << seed;
                // The import reads each number through an ini text of its own.
                const MemoryIniFile number("[ergoNumber]\n" + line);
                const std::string value = number.ReadString("ergoNumber", lines.name(i), "?");
                ASSERT_EQ(value, lines.valueFromIndex(i)) << "seed " << seed;
                const int read = number.ReadInteger("ergoNumber", lines.name(i), -7);
                // The default cannot be told from a number that really is -7, so both are passed
                // over. Only values accepted as integers go on to be compared.
                if (read == -7) continue;
                char* end = nullptr;
                // strtoll reads as far as it can, so the end pointer must also stand on the
                // terminator. Otherwise "12x" read as 12 would pass.
                ASSERT_EQ(std::strtoll(value.c_str(), &end, 10), read) << "seed " << seed;
                ASSERT_EQ(*end, '\0') << "seed " << seed;
            }
        }
    }
}

}  // namespace

}  // namespace memory_ini_file_test
