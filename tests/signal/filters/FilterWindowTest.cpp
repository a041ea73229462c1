#include "signal/filters/FilterWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "signal/FakeSignal.h"

namespace filter_window_test {

namespace {

using Fake = FakeSignal<short>;
constexpr int kBlock = Fake::kBlockSize;

TEST(FilterWindowTest, AddressesTheThreeBlocksByOffsetFromTheCurrentOne)
{
    Fake signal(2, 5);
    TFilterWindow<short> window(&signal, 1, 2);
    EXPECT_EQ(window.getCount(), kBlock);
    EXPECT_EQ(window.getSignal(), &signal);
    EXPECT_EQ(window.getChannel(), 1);
    EXPECT_EQ(window.getBlock(), 2);
    for (int k = -kBlock; k < 2 * kBlock; ++k) {
        const int block = 2 + (k + kBlock) / kBlock - 1;
        EXPECT_EQ(window.at(k), Fake::blockValue(1, block, (k + kBlock) % kBlock)) << "k = " << k;
    }
    EXPECT_EQ(window.at(-kBlock - 1), 0);
    EXPECT_EQ(window.at(2 * kBlock), 0);
}

TEST(FilterWindowTest, MissingNeighboursReadAsZeros)
{
    Fake signal(1, 3);
    {
        TFilterWindow<short> first(&signal, 0, 0);
        EXPECT_EQ(first.getPrevious(), nullptr);
        EXPECT_NE(first.getNext(), nullptr);
        EXPECT_EQ(first.at(-1), 0);
        EXPECT_EQ(first.at(kBlock), Fake::blockValue(0, 1, 0));
    }
    TFilterWindow<short> last(&signal, 0, 2);  // its successor has not arrived
    EXPECT_NE(last.getPrevious(), nullptr);
    EXPECT_EQ(last.getNext(), nullptr);
    EXPECT_EQ(last.at(kBlock), 0);
    EXPECT_EQ(last.at(kBlock - 1), Fake::blockValue(0, 2, kBlock - 1));

    EXPECT_EQ(TFilterWindow<short>::sampleAt(nullptr, nullptr, nullptr, kBlock, 0), 0);
}

// Runs read at once are the samples one by one: every start and length
// across the three blocks and beyond them, with each neighbour missing.
TEST(FilterWindowTest, RunsReadAsTheSamplesOneByOne)
{
    std::vector<short> blocks(3 * kBlock);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<short>(1000 - 37 * static_cast<int>(i));
    const short* previous = blocks.data();
    const short* current = previous + kBlock;
    const short* next = current + kBlock;
    for (const auto& [before, after] : std::vector<std::pair<const short*, const short*>>{
             {previous, next}, {nullptr, next}, {previous, nullptr}, {nullptr, nullptr}}) {
        for (int first = -kBlock - 3; first <= 2 * kBlock + 1; ++first)
            for (int span = 0; span <= 3 * kBlock + 6; ++span) {
                std::vector<double> run(static_cast<std::size_t>(span) + 1, -1.0);
                TFilterWindow<short>::readSpan(before, current, after, kBlock, first, span, run.data());
                for (int t = 0; t < span; ++t)
                    ASSERT_EQ(run[static_cast<std::size_t>(t)],
                              TFilterWindow<short>::sampleAt(before, current, after, kBlock, first + t))
                        << first << " + " << t;
                ASSERT_EQ(run.back(), -1.0) << "written past the span";
            }
    }
}

// A span loads the blocks it covers whole, asks the signal for the part it
// covers of any other, and reads nothing outside it.
TEST(FilterWindowTest, ASpanReadsOfEachBlockOnlyWhatItCovers)
{
    Fake signal(1, 5);
    signal.servesParts = true;
    {
        TFilterWindow<short> window(&signal, 0, 2, TFilterSpan{-1, kBlock + 2});
        EXPECT_EQ(signal.loads, (std::vector<std::pair<int, int>>{{0, 2}}));
        EXPECT_EQ(signal.partsAsked, (std::vector<std::vector<int>>{{1, kBlock - 1, kBlock}, {3, 0, 2}}));
        for (int k = -1; k < kBlock + 2; ++k) {
            const int block = 2 + (k + kBlock) / kBlock - 1;
            EXPECT_EQ(window.at(k), Fake::blockValue(0, block, (k + kBlock) % kBlock)) << "k = " << k;
        }
    }
    signal.partsAsked.clear();
    {
        TFilterWindow<short> inside(&signal, 0, 4, TFilterSpan{1, 3});
        EXPECT_EQ(signal.partsAsked, (std::vector<std::vector<int>>{{4, 1, 3}}));
        EXPECT_EQ(inside.getPrevious(), nullptr);
        EXPECT_EQ(inside.at(2), Fake::blockValue(0, 4, 2));
    }
    EXPECT_EQ(signal.loads.size(), 1U);

    // A signal without a cheaper way to a part gives its blocks whole.
    signal.servesParts = false;
    TFilterWindow<short> whole(&signal, 0, 1, TFilterSpan{-1, 1});
    EXPECT_EQ(signal.loadsOf(0, 0), 1);
    EXPECT_EQ(whole.at(-1), Fake::blockValue(0, 0, kBlock - 1));
}

// The window holds its blocks against the paging while it lives and lets
// them go when it ends.
TEST(FilterWindowTest, HoldsItsBlocksUntilDestroyed)
{
    constexpr int kMany = static_cast<int>(TSignal::kLoadedBlockLimit) + 10;
    Fake signal(1, 3 * kMany);
    const auto touch = [&](int from, int to) {
        for (int b = from; b < to; ++b) {
            signal.getBlock(0, b);
            signal.releaseBlock(0, b);
        }
    };
    {
        TFilterWindow<short> window(&signal, 0, 1);
        touch(10, 10 + kMany);  // loads enough to page out anything unreferenced
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(signal.loadsOf(0, b), 1) << "block " << b;
    }
    touch(10 + kMany, 10 + 2 * kMany);
    signal.getBlock(0, 1);
    EXPECT_EQ(signal.loadsOf(0, 1), 2);
}

// A block that cannot be loaded (a computed signal whose filter throws)
// leaves none of the window's other blocks referenced.
TEST(FilterWindowTest, ABlockThatFailsToLoadLeavesNoBlockHeld)
{
    constexpr int kMany = static_cast<int>(TSignal::kLoadedBlockLimit) + 10;
    Fake signal(1, 2 * kMany);
    signal.failingBlock = 2;
    EXPECT_THROW(TFilterWindow<short>(&signal, 0, 1), std::runtime_error);
    signal.failingBlock = -1;
    for (int b = 10; b < 10 + kMany; ++b) {
        signal.getBlock(0, b);
        signal.releaseBlock(0, b);
    }
    signal.getBlock(0, 0);
    signal.getBlock(0, 1);
    EXPECT_EQ(signal.loadsOf(0, 0), 2) << "block 0 stayed referenced";
    EXPECT_EQ(signal.loadsOf(0, 1), 2) << "block 1 stayed referenced";
}

#ifndef NDEBUG
TEST(FilterWindowDeathTest, ChannelOutOfRangeIsAsserted)
{
    Fake signal(2, 3);
    EXPECT_DEATH(TFilterWindow<short>(&signal, 2, 1), "");
    EXPECT_DEATH(TFilterWindow<short>(&signal, -1, 1), "");
}
#endif

}  // namespace

}  // namespace filter_window_test
