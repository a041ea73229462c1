/*
 * Checks which typed texts are read as a number and which give none.
 */
#include "ui/common/TypedNumber.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TypedNumberTest, ReadsEitherSeparatorBetweenBlanksAndNothingElse)
{
    const std::optional<double> none;
    // Either separator may mark the decimals, so 3,5 is 3.5, but two of them give none; 1e400 is
    // refused as beyond a double's range.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"6", 6},        {"3,5", 3.5}, {"3.5", 3.5},    {" 2.5 ", 2.5}, {"\t0\t", 0},  {"-1", -1},     {"1e3", 1000},
        {",5", 0.5},     {"", none},   {"   ", none},   {"abc", none},  {"6km", none}, {"3 5", none},  {"1,2.3", none},
        {"1,2,3", none}, {"+4", none}, {"1e400", none}, {"nan", none},  {"inf", none}, {"-inf", none}, {"0x10", none},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(readTypedNumber(text), value) << '"' << text << '"';
}

}  // namespace
