// The display chain's types as the settings choose them, and the chains built
// with them.

#include "study/DisplayFilterTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/filters/ECGFilter.h"
#include "signal/filters/ECGStreamFilter.h"
#include "study/ErgoProtocol.h"
#include "study/MockErgoDatabase.h"

namespace display_filter_types_test {

using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrEq;

// Only the treadmill has a key to itself; ergometer, ECG and generic tests share the other one.
TEST(DisplayFilterTypesTest, TreadmillTestsHaveTheirOwnLowPassSetting)
{
    EXPECT_STREQ(DisplayFilterTypes::lowPassSettingKey(TErgoProtocol::TREADMILL), "filter/lowPassTypeTreadmill");
    for (int type : {TErgoProtocol::ERGOMETER, TErgoProtocol::ECG, TErgoProtocol::GENERIC})
        EXPECT_STREQ(DisplayFilterTypes::lowPassSettingKey(type), "filter/lowPassTypeErgometer");
}

// Every chain gets the notch of the one setting and the low-pass of its test's type.
TEST(DisplayFilterTypesTest, ChainsTakeTheNotchAndTheLowPassOfTheTestsType)
{
    // NiceMock keeps calls without an expectation quiet, so only the returned values matter here.
    // The three settings return three different texts, so a chain that read the wrong key would
    // show it.
    NiceMock<MockErgoDatabase> database;
    ON_CALL(database, readConfig(StrEq("filter/lineNotchType"))).WillByDefault(Return("60hz"));
    ON_CALL(database, readConfig(StrEq("filter/lowPassTypeTreadmill"))).WillByDefault(Return("AdaptiveGaussian"));
    ON_CALL(database, readConfig(StrEq("filter/lowPassTypeErgometer"))).WillByDefault(Return("25hz"));
    // The beat list takes a pointer to the signal, and the averager takes pointers to both. This
    // order of declaration destroys them in reverse, so each pointer outlives its use.
    TBufferedSignal<short> signal(500, 5000, 2, 500);
    TBufferedBeatList beats(&signal, 10);
    TBeatAverager averager(&signal, &beats, 1.0);
    struct Case {
        int type;
        const char* lowPass;
    };
    // The ECG row shows the shared key at work: it expects "25hz", the ergometer's value, and not
    // the treadmill's "AdaptiveGaussian".
    for (const Case& c : {Case{TErgoProtocol::TREADMILL, "AdaptiveGaussian"}, Case{TErgoProtocol::ERGOMETER, "25hz"},
                          Case{TErgoProtocol::ECG, "25hz"}}) {
        SCOPED_TRACE(c.type);
        const DisplayFilterTypes types(database, c.type);
        EXPECT_EQ(types.lineNotch(), "60hz");
        EXPECT_EQ(types.lowPass(), c.lowPass);
        // Both chains are built from raw pointers to the objects above and end with each pass of
        // the loop, before those objects do.
        const std::unique_ptr<TECGFilter> recorded = types.recordedChain(&signal, &beats);
        EXPECT_EQ(recorded->getLineNotchType(), "60hz");
        EXPECT_EQ(recorded->getLowPassType(), c.lowPass);
        const std::unique_ptr<TECGStreamFilter> live = types.liveChain(&signal, &beats, &averager);
        EXPECT_EQ(live->getLineNotchType(), "60hz");
        EXPECT_EQ(live->getLowPassType(), c.lowPass);
        // Compares addresses: the live chain must put out its samples in the very signal it was
        // given, not in a copy.
        EXPECT_EQ(live->getOutputSignal(), &signal);
    }
}

// Texts given as they are, null as the empty text; no types at all are empty texts.
TEST(DisplayFilterTypesTest, GivenTypesAreKeptAndNullIsEmpty)
{
    const DisplayFilterTypes given("50hz", "40hz");
    EXPECT_EQ(given.lineNotch(), "50hz");
    EXPECT_EQ(given.lowPass(), "40hz");
    // Null arguments and the default constructor must end in the same state, so both run through
    // the same checks.
    for (const DisplayFilterTypes& empty : {DisplayFilterTypes(nullptr, nullptr), DisplayFilterTypes()}) {
        EXPECT_EQ(empty.lineNotch(), "");
        EXPECT_EQ(empty.lowPass(), "");
    }
}

}  // namespace display_filter_types_test
