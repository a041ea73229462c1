/*
 * Checks the result objects: a value, an event and a trend that share a base holding a kind, a tag
 * and a name. The tests build them directly, then read them back, copy them or delete them through
 * the base pointer.
 */
#include "signal/results/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "signal/results/Event.h"
#include "signal/results/Trend.h"
#include "signal/results/Value.h"

namespace result_test {

namespace {

TEST(ResultTest, EachMemberCarriesItsKindTagAndOwnCopyOfTheName)
{
    std::string name = "PAUSE";
    const TValue value(3, name.c_str());
    const TEvent event(4, name.c_str());
    const TTrend trend(5, name.c_str());
    // Changing the caller's string after construction shows that the results do not point into it.
    name[0] = 'X';
    EXPECT_EQ(value.getKind(), TResult::kValueKind);
    EXPECT_EQ(event.getKind(), TResult::kEventKind);
    EXPECT_EQ(trend.getKind(), TResult::kTrendKind);
    EXPECT_EQ(TResult::kValueArrayKind, 1);
    EXPECT_EQ(TResult::kEventListKind, 3);
    EXPECT_EQ(value.getTag(), 3);
    EXPECT_EQ(trend.getTag(), 5);
    EXPECT_STREQ(value.getName(), "PAUSE");
    EXPECT_STREQ(event.getName(), "PAUSE");
    // A null name is accepted and reads back as an empty string, so getName can be used without a
    // null check.
    EXPECT_STREQ(TValue(0, nullptr).getName(), "");
}

TEST(ResultTest, ValueAndEventStartAtZeroAndTakeWhatIsSet)
{
    TValue value(0, "count");
    EXPECT_EQ(value.getValue(), 0.0);
    // Reading and setting back is how a value serves as a counter; there is no separate increment
    // here.
    value.setValue(value.getValue() + 1.0);
    value.setValue(value.getValue() + 1.0);
    EXPECT_EQ(value.getValue(), 2.0);

    TEvent event(0, "episode");
    EXPECT_EQ(event.getTimestamp(), 0.0);
    EXPECT_EQ(event.getDuration(), 0.0);
    EXPECT_EQ(event.getValue(), 0.0);
    event.set(12.5, 3.25, 140.0);
    EXPECT_EQ(event.getTimestamp(), 12.5);
    EXPECT_EQ(event.getDuration(), 3.25);
    EXPECT_EQ(event.getValue(), 140.0);
}

// The analyses build an event on the stack, append a copy to a list and let
// the original go: the copy must own everything it shows.
TEST(ResultTest, ACopiedEventOutlivesItsOriginal)
{
    auto original = std::make_unique<TEvent>(7, "BRADYCARDIA");
    original->set(1.0, 2.0, 48.0);
    const TEvent copy = *original;
    // The pointer is taken while the original lives, since the name must be shown to sit in
    // different storage before the original is destroyed.
    const char* originalName = original->getName();
    EXPECT_NE(copy.getName(), originalName);
    original.reset();
    EXPECT_EQ(copy.getTag(), 7);
    EXPECT_STREQ(copy.getName(), "BRADYCARDIA");
    EXPECT_EQ(copy.getKind(), TResult::kEventKind);
    EXPECT_EQ(copy.getTimestamp(), 1.0);
    EXPECT_EQ(copy.getDuration(), 2.0);
    EXPECT_EQ(copy.getValue(), 48.0);
}

TEST(ResultTest, ResultsAreDeletedThroughTheBase)
{
    std::unique_ptr<TResult> results[] = {
        std::make_unique<TValue>(0, "a"),
        std::make_unique<TEvent>(0, "b"),
        std::make_unique<TTrend>(0, "c"),
    };
    // A stored point gives the trend contents to release as well when it is deleted through
    // TResult.
    static_cast<TTrend&>(*results[2]).add(1.0, 2.0);
    for (auto& result : results)
        result.reset();  // the sanitizer builds catch a leak or a mismatched delete
    SUCCEED();
}

}  // namespace

}  // namespace result_test
