/*
 * Pins down the behaviour that TSignal gives its derived signals, using FakeSignal as a source
 * that records its block loads. Small tests cover construction limits, gain, time conversion,
 * channel lookup and observers, whose calls are written to a shared string so that order and count
 * can be compared at once. The BlockCacheTest fixture then drives the block cache: getBlock loads
 * a block or adds a reference, releaseBlock drops one, and unreferenced blocks leave in load order
 * once the limit is passed. A second load of the same block is the evidence that it was evicted.
 */
#include "signal/core/Signal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "platform/Exception.h"
#include "signal/FakeSignal.h"
#include "signal/core/ResampledSignal.h"

namespace signal_test {

namespace {

// Builds a signal without blocks and hands back the message of the Exception it throws. The last
// return is reached when construction succeeds; an exception of another type isn't caught here and
// fails the test.
std::string constructionError(int channels, int rateHz)
{
    try {
        FakeSignal<> signal(channels, 0, rateHz);
    } catch (const Exception& e) {
        return e.message();
    }
    return "";
}

TEST(SignalTest, RefusesChannelCountsOutsideOneToSixteenAndRatesNotAboveZero)
{
    const std::string channels = "TSignal::TSignal : la cantidad de canales debe estar entre 1 y 16";
    const std::string rate = "TSignal::TSignal : la frecuencia de muestreo debe ser mayor que 0";
    // 0 and 17 lie just outside the accepted counts; 1 and 16 below are the accepted ends.
    EXPECT_EQ(constructionError(0, 1000), channels);
    EXPECT_EQ(constructionError(17, 1000), channels);
    EXPECT_EQ(constructionError(-1, 1000), channels);
    EXPECT_EQ(constructionError(1, 0), rate);
    EXPECT_EQ(constructionError(16, -250), rate);
    EXPECT_EQ(constructionError(1, 1), "");
    EXPECT_EQ(constructionError(16, 1000), "");
}

TEST(SignalTest, GainDividesTheRangeByTwoToTheBitsModulo32)
{
    struct Case {
        int bits;
        double minValue, maxValue, gain;
    };
    // The exponent is the low five bits of the bit count, so 64 and 32 act as 0 and divide by 1,
    // while -1 and INT_MAX act as 31. With 31 the divisor is 2^31 as a positive number, so the
    // gain stays above zero. For 12 bits over -5..5 the gain is 10 / 4096.
    const Case cases[] = {
        {16, -1, 1, 2.0 / 65536},
        {12, -5, 5, 10.0 / 4096},
        {64, -1, 1, 2.0},
        {31, 0, 1, std::ldexp(1.0, -31)},
        {-1, 0, 1, std::ldexp(1.0, -31)},
        {32, -1, 1, 2.0},
        {INT_MIN, 0, 1, 1.0},
        {INT_MAX, 0, 1, std::ldexp(1.0, -31)},
    };
    FakeSignal<> signal;
    EXPECT_DOUBLE_EQ(signal.getGain(), 2.0 / 65536);
    for (const auto& c : cases) {
        signal.setRange(c.minValue, c.maxValue);
        signal.setBits(c.bits);
        EXPECT_EQ(signal.getGain(), c.gain) << c.bits << " bits";
    }
    // Equals the 64-bit row above: a range of 2 divided by 1.
    FakeSignal<double> doubles;
    EXPECT_EQ(doubles.getGain(), 2.0);
}

TEST(SignalTest, TimeToSampleRoundsHalfUpThenTruncatesTowardZero)
{
    struct Case {
        int rateHz;
        double seconds;
        int sample;
    };
    // The result is seconds × rate + 0.5, truncated. -0.3 s at 1000 Hz gives -299.5 and so -299,
    // not -300; 0.002 s at 250 Hz gives 0.5 + 0.5 = 1. Results beyond int stop at its limits and
    // NaN gives 0.
    const Case cases[] = {
        {1000, 0.0005, 1}, {1000, -0.0005, 0}, {1000, -0.3, -299},    {1000, 0.3, 300},       {1000, 0.0, 0},
        {250, 0.002, 1},   {250, 1.0, 250},    {1000, 1e12, INT_MAX}, {1000, -1e12, INT_MIN}, {1000, NAN, 0},
    };
    for (const auto& c : cases) {
        FakeSignal<> signal(1, 0, c.rateHz);
        EXPECT_EQ(signal.timeToSample(c.seconds), c.sample) << c.seconds << " s at " << c.rateHz << " Hz";
    }
    // Three blocks of four samples each.
    FakeSignal<> signal(1, 3, 1000);  // 12 samples
    EXPECT_DOUBLE_EQ(signal.getDuration(), 0.012);
    EXPECT_DOUBLE_EQ(signal.sampleToTime(250), 0.25);
}

TEST(SignalTest, HeartAxisKeepsAtMostFourCharacters)
{
    FakeSignal<> signal;
    EXPECT_STREQ(signal.getHeartAxis(), "");
    const std::pair<const char*, const char*> cases[] = {
        {"-120", "-120"}, {"+180", "+180"}, {"60", "60"}, {"-120 grados", "-120"}, {"", ""}, {nullptr, ""},
    };
    for (const auto& [text, kept] : cases) {
        // The same signal takes each text in turn, so "60" after "+180" also shows that no
        // characters of a longer text remain. Null is accepted and reads back as empty.
        signal.setHeartAxis(text);
        EXPECT_STREQ(signal.getHeartAxis(), kept);
    }
}

TEST(SignalTest, FindChannelTakesTheLowestIndexOfAnExactName)
{
    FakeSignal<> signal(3);
    signal.getChannel(0)->setName("V1");
    signal.getChannel(1)->setName("V5");
    signal.getChannel(2)->setName("V5");
    EXPECT_EQ(signal.findChannel("V5"), signal.getChannel(1));
    EXPECT_EQ(signal.findChannel("V1"), signal.getChannel(0));
    // Case matters, and a mere prefix, as in the next check, is no match.
    EXPECT_EQ(signal.findChannel("v1"), nullptr);
    EXPECT_EQ(signal.findChannel("V"), nullptr);
    EXPECT_EQ(signal.findChannel(nullptr), nullptr);
    EXPECT_EQ(signal.getChannel(2)->getIndex(), 2);
    EXPECT_EQ(signal.getChannel(2)->getSignal(), &signal);
}

// Appends its name to a log shared with other observers, so one string shows who was told and in
// what order. The log is held by reference and must outlive the observer.
class CountingObserver : public TSignalObserver {
public:
    CountingObserver(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
    void signalUpdated() override { log_ += name_; }

private:
    std::string name_;
    std::string& log_;
};

TEST(SignalTest, ObserversAreToldInListOrderAndRemovedEveryTime)
{
    FakeSignal<> signal;
    std::string log;
    CountingObserver a("a", log), b("b", log);
    signal.addObserver(&a);
    signal.addObserver(&b);
    // Registering twice is allowed and means being told twice.
    signal.addObserver(&a);
    // The cast selects the overload for short samples, as a bare nullptr carries no sample type.
    // Observers are told even though no samples come.
    signal.appendChannelData(static_cast<const short* const*>(nullptr), 0);
    EXPECT_EQ(log, "aba");
    signal.removeObserver(&a);
    signal.appendData(nullptr, 0);
    // One removal took out both entries of a, so the second append adds only "b".
    EXPECT_EQ(log, "abab");
}

// Leaves the signal the first time it is told, as a view closed from inside
// a notification does.
class LeavingObserver : public TSignalObserver {
public:
    LeavingObserver(TSignal& signal, std::string& log) : signal_(signal), log_(log) {}
    void signalUpdated() override
    {
        log_ += "x";
        signal_.removeObserver(this);
    }

private:
    TSignal& signal_;
    std::string& log_;
};

TEST(SignalTest, AnObserverLeavingWhileItIsToldSkipsNoOther)
{
    FakeSignal<> signal;
    std::string log;
    CountingObserver a("a", log), b("b", log);
    LeavingObserver leaving(signal, log);
    signal.addObserver(&a);
    // Placed in the middle: if its removal shifted the list under a running loop, b would be the
    // one skipped.
    signal.addObserver(&leaving);
    signal.addObserver(&b);
    signal.appendData(nullptr, 0);
    EXPECT_EQ(log, "axb");
    signal.appendData(nullptr, 0);
    EXPECT_EQ(log, "axbab");
}

// The observer's storage outlives it, so a signal that still told it would log
// its name rather than crash.
TEST(SignalTest, AnObserverDestroyedIsToldNoMore)
{
    FakeSignal<> signal;
    std::string log;
    std::optional<CountingObserver> gone(std::in_place, "g", log);
    CountingObserver kept("k", log);
    signal.addObserver(&*gone);
    signal.addObserver(&kept);
    // Runs the destructor with no removeObserver call before it, so destruction alone must end the
    // registration.
    gone.reset();
    signal.appendData(nullptr, 0);
    EXPECT_EQ(log, "k");
}

TEST(SignalTest, AViewMayOutliveItsSource)
{
    auto source = std::make_unique<FakeSignal<>>(2, 100, 500);
    TResampledSignal<short> view(source.get(), 250);
    // The view is destroyed after its source, at the end of the scope, and must not reach for it
    // then. Nothing is compared: the test passes by finishing normally.
    source.reset();
}

// The block cache: 256 blocks stay loaded besides the one being loaded.
class BlockCacheTest : public ::testing::Test {
protected:
    // 257: the 256 of the limit plus the block being loaded.
    static constexpr int kKept = static_cast<int>(TSignal::kLoadedBlockLimit) + 1;

    // Two channels of 6000 blocks, enough to go past both the cache limit and a table of 4096.
    FakeSignal<> signal{2, 6000};

    // Leaves each block with the references it had before, so blocks not held elsewhere become
    // free for eviction. A failed ASSERT_NE ends this helper, not the calling test.
    void loadAndRelease(int channel, int firstBlock, int count)
    {
        for (int b = firstBlock; b < firstBlock + count; ++b) {
            ASSERT_NE(signal.getBlock(channel, b), nullptr);
            signal.releaseBlock(channel, b);
        }
    }
};

TEST_F(BlockCacheTest, ServesBlocksAndLoadsEachOnce)
{
    const short* block = signal.getBlock(1, 5);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < FakeSignal<>::kBlockSize; ++i)
        EXPECT_EQ(block[i], FakeSignal<>::blockValue(1, 5, i));
    // A repeated request returns the same memory and adds a reference, hence the two releases.
    EXPECT_EQ(signal.getBlock(1, 5), block);
    signal.releaseBlock(1, 5);
    signal.releaseBlock(1, 5);
    EXPECT_EQ(signal.loadsOf(1, 5), 1);
}

TEST_F(BlockCacheTest, KeepsTheLast257AndFreesTheFirstLoadedOnTheNext)
{
    loadAndRelease(0, 0, kKept);
    // Touching the first block again does not keep it: blocks leave in load order.
    loadAndRelease(0, 0, 1);
    EXPECT_EQ(signal.loads.size(), static_cast<std::size_t>(kKept));
    loadAndRelease(0, kKept, 1);  // frees block 0
    // Blocks 1 to 256 are still loaded, so asking for them adds no load.
    loadAndRelease(0, 1, kKept - 1);
    EXPECT_EQ(signal.loads.size(), static_cast<std::size_t>(kKept) + 1);
    loadAndRelease(0, 0, 1);
    EXPECT_EQ(signal.loadsOf(0, 0), 2);
    // That load freed block 1, the oldest left.
    loadAndRelease(0, 1, 1);
    EXPECT_EQ(signal.loadsOf(0, 1), 2);
}

TEST_F(BlockCacheTest, EvictionSkipsReferencedBlocks)
{
    ASSERT_NE(signal.getBlock(0, 0), nullptr);  // held
    // The 257 loads come on top of the held block, 258 in all, so one must go. The held block is
    // the oldest but referenced, and the next in load order is taken. Both channels share this
    // order.
    loadAndRelease(1, 0, kKept);                // frees channel 1 block 0, not the held one
    loadAndRelease(0, 0, 1);
    EXPECT_EQ(signal.loadsOf(0, 0), 1);
    loadAndRelease(1, 0, 1);
    EXPECT_EQ(signal.loadsOf(1, 0), 2);
}

TEST_F(BlockCacheTest, GrowsPastTheLimitWhileEveryBlockIsReferenced)
{
    for (int b = 0; b < 300; ++b)
        ASSERT_NE(signal.getBlock(0, b), nullptr);
    // Each block still has its reference from the first loop, and the release here drops only the
    // second. All 300 must be found loaded.
    for (int b = 0; b < 300; ++b) {
        ASSERT_NE(signal.getBlock(0, b), nullptr);
        signal.releaseBlock(0, b);
    }
    EXPECT_EQ(signal.loads.size(), 300u);
}

TEST_F(BlockCacheTest, ReleaseBelowZeroChangesNothing)
{
    loadAndRelease(0, 0, 1);
    // Were the count to fall to -1, the next getBlock would only bring it back to 0 and the block
    // could be evicted while in use; the 267 loads below would then push it out.
    signal.releaseBlock(0, 0);                  // count already 0
    ASSERT_NE(signal.getBlock(0, 0), nullptr);  // one reference
    loadAndRelease(0, 1, kKept + 10);
    loadAndRelease(0, 0, 1);
    EXPECT_EQ(signal.loadsOf(0, 0), 1);
}

TEST_F(BlockCacheTest, OutOfRangeIndicesGiveNullAndLoadNothing)
{
    EXPECT_EQ(signal.getBlock(0, signal.getBlockCount()), nullptr);
    EXPECT_EQ(signal.getBlock(0, -1), nullptr);
    EXPECT_EQ(signal.getBlock(signal.getChannelCount(), 0), nullptr);
    EXPECT_EQ(signal.getBlock(-1, 0), nullptr);
    // Channel 2 and block 1 << 30 don't exist; releasing them must be ignored just as getBlock
    // refuses them.
    signal.releaseBlock(2, 0);
    signal.releaseBlock(0, 1 << 30);
    EXPECT_TRUE(signal.loads.empty());
}

TEST_F(BlockCacheTest, TableGrowsBeyond4096BlocksWhileBlocksStayListed)
{
    // Growing the table while loaded entries are listed must not move them:
    // the evictions below walk the list through those entries.
    loadAndRelease(0, 0, 10);
    loadAndRelease(0, 5990, 10);
    // 620 blocks have been loaded by now and 257 stay, 4343 to 4599. Blocks 0 to 9 and 5990 to
    // 5999 are gone, so the request for 5999 below is its second load.
    loadAndRelease(0, 4000, 600);
    const short* last = signal.getBlock(0, 5999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last[3], FakeSignal<>::blockValue(0, 5999, 3));
    signal.releaseBlock(0, 5999);
    EXPECT_EQ(signal.loadsOf(0, 5999), 2);
    EXPECT_EQ(signal.loadsOf(0, 0), 1);
}

TEST(SignalBlockTypeTest, SignalsOfDoublesPageDoubleBlocks)
{
    FakeSignal<double> signal(1, 3);
    // The sample type is named in the call and has to match the one the signal stores; the death
    // test below shows the mismatch.
    const double* block = signal.getBlockOf<double>(0, 2);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[1], FakeSignal<double>::blockValue(0, 2, 1));
    signal.releaseBlock(0, 2);
}

#ifndef NDEBUG
// Built only without NDEBUG, since assert is compiled out otherwise. EXPECT_DEATH runs its
// statement in a child process, so the signal here stays usable; an empty pattern accepts whatever
// is printed.
TEST(SignalDeathTest, ChannelIndexOutOfRangeIsAsserted)
{
    FakeSignal<> signal(2, 1);
    EXPECT_DEATH(signal.getChannel(2), "");
    EXPECT_DEATH(signal.getBlockOf<double>(0, 0), "other sample type");
}
#endif

}  // namespace

}  // namespace signal_test
