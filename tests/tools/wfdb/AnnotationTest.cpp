/*
 * Pins the lookup between annotation codes and their mnemonics in both directions, and the split
 * into beats and other annotations. Unknown codes give an empty mnemonic and unknown mnemonics
 * give no code, so neither lookup throws in these cases.
 */
#include "wfdb/Annotation.h"

#include <gtest/gtest.h>

#include <string>

namespace annotation_test {

namespace {

TEST(AnnotationTest, MnemonicsAndCodesOfTheStandardTable)
{
    const std::pair<int, const char*> known[] = {
        {1, "N"},  {2, "L"},  {3, "R"},  {4, "a"},  {5, "V"},  {6, "F"},  {7, "J"},  {8, "A"},  {9, "S"},  {10, "E"},
        {11, "j"}, {12, "/"}, {13, "Q"}, {14, "~"}, {16, "|"}, {18, "s"}, {19, "T"}, {20, "*"}, {21, "D"}, {22, "\""},
        {23, "="}, {24, "p"}, {25, "B"}, {26, "^"}, {27, "t"}, {28, "+"}, {29, "u"}, {30, "?"}, {31, "!"}, {32, "["},
        {33, "]"}, {34, "e"}, {35, "n"}, {36, "@"}, {37, "x"}, {38, "f"}, {39, "("}, {40, ")"}, {41, "r"},
    };
    for (const auto& [code, mnemonic] : known) {
        EXPECT_EQ(wfdb::annotationMnemonic(code), mnemonic) << code;
        EXPECT_EQ(wfdb::annotationCode(mnemonic), code) << mnemonic;
    }
    // Covers gaps inside the table (15, 17), the codes after its last entry and values outside the
    // 6 bits a file can store.
    for (const int unassigned : {-1, 0, 15, 17, 42, 49, 50, 59, 63, 1000}) {
        EXPECT_EQ(wfdb::annotationMnemonic(unassigned), "") << unassigned;
    }
    EXPECT_EQ(wfdb::annotationCode(""), std::nullopt);
    EXPECT_EQ(wfdb::annotationCode("X"), std::nullopt);
    EXPECT_EQ(wfdb::annotationCode("NN"), std::nullopt);
}

TEST(AnnotationTest, BeatsAreTheQrsCodesOnly)
{
    // Beat codes are not one contiguous range (25 and 30 are beats, 28 is not), so each code is
    // compared by its mnemonic. The size test comes first because front() must not be called on an
    // empty view.
    const std::string beats = "NLRBAaJSVrFejnE/fQ?";
    for (int code = -1; code <= 64; ++code) {
        const std::string_view mnemonic = wfdb::annotationMnemonic(code);
        const bool expected = mnemonic.size() == 1 && beats.find(mnemonic.front()) != std::string::npos;
        EXPECT_EQ(wfdb::isBeatAnnotation(code), expected) << code << " " << mnemonic;
    }
    EXPECT_TRUE(wfdb::isBeatAnnotation(wfdb::kPrematureVentricular));
    EXPECT_FALSE(wfdb::isBeatAnnotation(wfdb::kRhythmChange));
    EXPECT_FALSE(wfdb::isBeatAnnotation(wfdb::kFlutterWave));
}

}  // namespace

}  // namespace annotation_test
