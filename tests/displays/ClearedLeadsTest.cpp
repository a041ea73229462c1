// A lead the acquisition cleared is stored as zeros: the strip names it as
// cleared over a stretch where it holds nothing else, and only there.

#include "displays/ClearedLeads.h"

#include <gtest/gtest.h>

#include "PictureReading.h"
#include "StripFixture.h"
#include "displays/LinearEcgDisplay.h"

namespace cleared_leads_test {

namespace {

// 4 s at 500 Hz: L1 is cleared from 1 s to 3 s, L2 throughout, L3 never.
std::unique_ptr<TBufferedSignal<short>> partlyCleared()
{
    return makeSignal(3, 500, 4, [](int channel, int k) {
        if (channel == 1 || (channel == 0 && k >= 500 && k < 1500)) return 0;
        return k % 7 == 0 ? 1 : 300;
    });
}

TEST(StoredClearedLeadsTest, ALeadIsClearedOverAStretchOnlyWhereEveryStoredSampleIsZero)
{
    const auto signal = partlyCleared();
    const StoredClearedLeads cleared(signal.get());
    struct Case {
        int channel, from, to;
        bool expected;
    };
    const Case cases[] = {
        {0, 500, 1500, true}, {0, 499, 1500, false}, {0, 500, 1501, false},  {0, 0, 2000, false},
        {1, 0, 2000, true},   {1, 1900, 2600, true},  // a stretch past the end counts what is stored
        {1, -40, 10, true},   {1, 700, 700, false},  {1, 2100, 2300, false},  // nothing stored there
        {2, 0, 2000, false},  {3, 0, 100, false},    {-1, 0, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleared.isCleared(c.channel, c.from, c.to), c.expected)
            << "channel " << c.channel << ", samples " << c.from << " to " << c.to;
    EXPECT_FALSE(StoredClearedLeads(nullptr).isCleared(0, 0, 10));
}

class ClearedLeadsStripTest : public StripTest {};

TEST_F(ClearedLeadsStripTest, TheStripNamesALeadAsClearedOnlyOverAStretchWhereItWasStoredFlat)
{
    attach(partlyCleared());
    const StoredClearedLeads cleared(signal.get());
    display.setClearedLeads(&cleared);
    display.setViewTime(1.5);
    struct Case {
        double start;
        const char* first;
    };
    for (const Case& c : {Case{0, "L1"}, {1.2, "L1 deshabilitada"}, {1.0, "L1 deshabilitada"}, {2.0, "L1"}}) {
        display.setStartTime(c.start);
        const auto device = recordTexts(display);
        EXPECT_NE(device->find(c.first), nullptr) << c.start;
        EXPECT_NE(device->find("L2 deshabilitada"), nullptr) << c.start;
        EXPECT_NE(device->find("L3"), nullptr) << c.start;
    }
    display.setClearedLeads(nullptr);
}

}  // namespace

}  // namespace cleared_leads_test
