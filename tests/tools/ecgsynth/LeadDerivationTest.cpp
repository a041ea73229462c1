/*
 * Feeds channel codes to LeadDerivation::derive and compares single leads with values worked out
 * by hand. Codes are centred on 2048, which stands for zero, so the table lists offsets from it by
 * channel tag. The cases fix which tag feeds which lead, the sign, the rounding and the clamping.
 */
#include "ecgsynth/LeadDerivation.h"

#include <gtest/gtest.h>

#include <vector>

namespace lead_derivation_test {

using namespace ecgsynth;

namespace {

ChannelCodes allCodes(std::uint16_t code)
{
    ChannelCodes codes;
    codes.fill(code);
    return codes;
}

}  // namespace

TEST(LeadDerivation, CombinesTheChannelsAsTheReceivingSideDoes)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> tagOffsets;  // tag, code - 2048
        Lead lead;
        int expected;
    };
    // With offsets 100, 300 and 201, aVR is -(300 + 201) / 2 = -250.5, cut to -250, and aVL is
    // (201 - 100) / 2 = 50.5, cut to 50. Two channels at -2048 would give aVR 2048, which is
    // clamped to 2047, while CM5 keeps 2048.
    const Case cases[] = {
        {"I", {{1, 100}, {2, 300}, {3, 201}}, Lead::I, 201},
        {"II", {{1, 100}, {2, 300}, {3, 201}}, Lead::II, 300},
        {"III", {{1, 100}, {2, 300}, {3, 201}}, Lead::III, 100},
        {"aVR", {{1, 100}, {2, 300}, {3, 201}}, Lead::aVR, -250},
        {"aVL", {{1, 100}, {2, 300}, {3, 201}}, Lead::aVL, 50},
        {"aVF", {{1, 100}, {2, 300}, {3, 201}}, Lead::aVF, 200},
        {"aVR clamped", {{2, -2048}, {3, -2048}}, Lead::aVR, 2047},
        {"aVR toward zero", {{2, 1}, {3, 2}}, Lead::aVR, -1},
        {"aVL toward zero", {{1, 3}}, Lead::aVL, -1},
        {"V1..V6 by tag", {{4, 11}}, Lead::V1, 11},
        {"V2", {{5, 12}}, Lead::V2, 12},
        {"V3 is tag 8", {{8, 13}}, Lead::V3, 13},
        {"V4 is tag 7", {{7, 14}}, Lead::V4, 14},
        {"V5 is tag 10", {{10, 15}}, Lead::V5, 15},
        {"V6 is tag 9", {{9, 16}}, Lead::V6, 16},
        {"CM5 inverted", {{6, 100}}, Lead::CM5, -100},
        {"CM5 not clamped", {{6, -2048}}, Lead::CM5, 2048},
    };
    for (const Case& c : cases) {
        // Channels a case does not list stay at 2048 and so add nothing.
        ChannelCodes codes = allCodes(2048);
        for (const auto& [tag, offset] : c.tagOffsets)
            codes[static_cast<std::size_t>(tag - 1)] = static_cast<std::uint16_t>(2048 + offset);
        EXPECT_EQ(LeadDerivation::derive(codes)[static_cast<std::size_t>(leadIndex(c.lead))], c.expected) << c.what;
    }
}

TEST(LeadDerivation, AllZeroChannelsGiveAllZeroLeads)
{
    for (std::int16_t lead : LeadDerivation::derive(allCodes(2048)))
        EXPECT_EQ(lead, 0);
}

}  // namespace lead_derivation_test
