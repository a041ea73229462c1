/*
 * Checks a sample store that keeps the newest bufferSize samples of each channel in a ring and is
 * read by absolute position. The tests append known values through the interleaved byte call or
 * the per-channel calls for shorts and doubles, then read them back by sample, by run or by block.
 * Positions that have left the ring or were not appended are expected to read as zero. Two
 * fixtures share a set-up: one counts observer notifications around appends, the other pages
 * blocks out of a small ring. A seeded random run compares the store with a plain vector model
 * after each append.
 */
#include "signal/core/BufferedSignal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace buffered_signal_test {

namespace {

using ::testing::ElementsAre;

// Gives the message of the exception the constructor throws, or an empty string when construction
// succeeds, so refusals and acceptances can be compared in the same way.
std::string constructionError(int blockSize, int bufferSize, int channels = 1)
{
    try {
        TBufferedSignal<short> signal(blockSize, bufferSize, channels, 1000);
    } catch (const Exception& e) {
        return e.message();
    }
    return "";
}

TEST(BufferedSignalTest, RefusesRingsThatAreNotWholeBlocks)
{
    EXPECT_EQ(constructionError(4, 10), "TBufferedSignal : bufferSize debe ser múltiplo de blockSize");
    // Both 0 and -8 are multiples of 4, so the remainder check alone would let them through; the
    // sign has to be checked as well.
    EXPECT_EQ(constructionError(4, 0), "TBufferedSignal : bufferSize debe ser mayor que 0");
    EXPECT_EQ(constructionError(4, -8), "TBufferedSignal : bufferSize debe ser mayor que 0");
    // The block size has to be refused before the ring size is divided by it, so the TSignal
    // message is the one expected here.
    EXPECT_EQ(constructionError(0, 8), "TSignal::TSignal : el tamaño de bloque debe ser mayor que 0");
    EXPECT_EQ(constructionError(4, 8, 17), "TSignal::TSignal : la cantidad de canales debe estar entre 1 y 16");
    EXPECT_EQ(constructionError(4096, 81920, 13), "");
}

TEST(BufferedSignalTest, StartsEmptyWithTheDescriptionOfItsStore)
{
    TBufferedSignal<short> shorts(4096, 81920, 13, 1000);
    EXPECT_EQ(shorts.getSampleCount(), 0);
    EXPECT_EQ(shorts.getBlockCount(), 0);
    EXPECT_EQ(shorts.getBlockSize(), 4096);
    EXPECT_EQ(shorts.getBufferSize(), 81920);
    EXPECT_EQ(shorts.getSampleRate(), 1000);
    EXPECT_EQ(shorts.getStorageWidth(), 16);
    EXPECT_EQ(shorts.getBits(), 16);
    // For shorts the gain is 2 divided by 2 to the 16th, one step of the stored width; the double
    // store below reports a plain 2.0.
    EXPECT_EQ(shorts.getGain(), 2.0 / 65536);
    EXPECT_STREQ(shorts.getChannel(12)->getName(), "");
    EXPECT_EQ(shorts.getSample(0, 0), 0);

    TBufferedSignal<double> doubles(8, 16, 2, 250);
    EXPECT_EQ(doubles.getStorageWidth(), 64);
    EXPECT_EQ(doubles.getBits(), 64);
    EXPECT_EQ(doubles.getGain(), 2.0);
}

// Appends value k of channel c as 100 c + k, one frame at a time or in runs.
void appendRamp(TBufferedSignal<short>& signal, int first, int count)
{
    // One buffer holds the channels one after another, column c starting at c x count. It gets its
    // full size up front because perChannel keeps pointers into it, which a later growth would
    // invalidate.
    std::vector<short> values(static_cast<std::size_t>(signal.getChannelCount() * count));
    std::vector<const short*> perChannel;
    for (int c = 0; c < signal.getChannelCount(); ++c) {
        short* column = values.data() + c * count;
        for (int k = 0; k < count; ++k)
            column[k] = static_cast<short>(100 * c + first + k);
        perChannel.push_back(column);
    }
    signal.appendChannelData(perChannel.data(), count);
}

TEST(BufferedSignalTest, ReadsTheLastBufferSizeSamplesByAbsolutePosition)
{
    TBufferedSignal<short> signal(4, 8, 2, 1000);
    appendRamp(signal, 0, 10);
    EXPECT_EQ(signal.getSampleCount(), 10);
    // Ten samples make two whole blocks of 4. The two samples left over can be read by position
    // but do not count as a block.
    EXPECT_EQ(signal.getBlockCount(), 2);
    std::vector<int> channel1;
    // The ring holds positions 2 to 9. The reads at -1, 0, 1 and 10 fall outside and give 0; the
    // eight between them give 102 to 109.
    for (int p = -1; p <= 10; ++p)
        channel1.push_back(signal.getSample(1, p));
    EXPECT_THAT(channel1, ElementsAre(0, 0, 0, 102, 103, 104, 105, 106, 107, 108, 109, 0));
    std::vector<double> out(6, -1);
    signal.getSamples(0, 0, 6, out.data());
    EXPECT_THAT(out, ElementsAre(0, 0, 2, 3, 4, 5));
    // A count of zero or less must leave the output alone, so the six values of the earlier read
    // are expected again.
    signal.getSamples(0, 8, 0, out.data());
    signal.getSamples(0, 8, -2, out.data());
    EXPECT_THAT(out, ElementsAre(0, 0, 2, 3, 4, 5));
}

TEST(BufferedSignalTest, GetSamplesGivesZerosBeforeTheStartAndAfterTheEnd)
{
    TBufferedSignal<short> signal(4, 8, 1, 1000);
    appendRamp(signal, 1, 2);
    // Primed with -1 so that a position skipped instead of zeroed would show. Positions -3 to 3
    // are asked for, and of these 0 and 1 hold samples, the values 1 and 2.
    std::vector<double> out(7, -1);
    signal.getSamples(0, -3, 7, out.data());
    EXPECT_THAT(out, ElementsAre(0, 0, 0, 1, 2, 0, 0));
}

TEST(BufferedSignalTest, GetSamplesAgreesWithGetSampleAcrossTheRingWrap)
{
    TBufferedSignal<short> signal(4, 8, 2, 1000);
    appendRamp(signal, 0, 13);  // positions 5..12 held, ring slots 5, 6, 7, 0, 1, ...
    // The runs begin before the start, inside the ring and past the end, and the longest from each
    // start reaches position 16. Eight samples from position 5 take the full ring in two pieces,
    // slots 5 to 7 and then 0 to 4.
    for (int start = -2; start <= 14; ++start)
        for (int count = 0; count <= 17 - start; ++count) {
            std::vector<double> out(static_cast<std::size_t>(count), -1);
            signal.getSamples(1, start, count, out.data());
            for (int k = 0; k < count; ++k)
                ASSERT_EQ(out[static_cast<std::size_t>(k)], signal.getSample(1, start + k)) << start << "+" << k;
        }
}

// A store of 13 short channels, so one frame is 26 bytes, with an observer attached that counts
// notifications. The tests check the count together with the samples, because a refused append
// must change neither.
class AppendDataTest : public ::testing::Test {
protected:
    TBufferedSignal<short> signal{4096, 81920, 13, 1000};
    // Has to be declared before counter, which binds a reference to it.
    int notified = 0;

    struct Counter : TSignalObserver {
        int& count;
        explicit Counter(int& c) : count(c) {}
        void signalUpdated() override { ++count; }
    } counter{notified};

    void SetUp() override { signal.addObserver(&counter); }

    // Builds interleaved frames in which channel c of frame f holds -1000 c - f at byte 26 f + 2
    // c. Channel 12 of frame 2, for example, is -12002 at byte 76. The value identifies both
    // channel and frame, so a swapped order cannot pass.
    static std::vector<char> frames(int count)
    {
        std::vector<char> bytes(static_cast<std::size_t>(26 * count));
        for (int f = 0; f < count; ++f)
            for (int c = 0; c < 13; ++c) {
                const short value = static_cast<short>(-1000 * c - f);
                std::memcpy(bytes.data() + 26 * f + 2 * c, &value, 2);
            }
        return bytes;
    }

    std::string appendError(std::size_t byteCount)
    {
        // Filled with 0x7f because a pair of these bytes reads as 32639: if part of a refused
        // append were stored, it would not look like the zero of an empty position.
        const std::vector<char> bytes(byteCount + 1, '\x7f');
        try {
            signal.appendData(bytes.data(), byteCount);
        } catch (const Exception& e) {
            return e.message();
        }
        return "";
    }
};

TEST_F(AppendDataTest, StoresInterleavedLittleEndianFramesChannelZeroFirst)
{
    const std::vector<char> bytes = frames(3);
    signal.appendData(bytes.data(), bytes.size());
    EXPECT_EQ(signal.getSampleCount(), 3);
    // Three frames in one call give one notification: the count follows calls, not frames.
    EXPECT_EQ(notified, 1);
    for (int c = 0; c < 13; ++c)
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(signal.getSample(c, f), -1000 * c - f);
}

TEST_F(AppendDataTest, RefusesByteCountsThatAreNotWholeFramesAndChangesNothing)
{
    const std::vector<char> bytes = frames(1);
    signal.appendData(bytes.data(), bytes.size());
    const std::string refused =
        "TBufferedSignal::appendData : la cantidad de bytes no es múltiplo de la cantidad de canales";
    // 27 bytes would be one frame and a stray byte: refused, not cut.
    for (std::size_t byteCount : {1u, 25u, 27u, 28u, 51u})
        EXPECT_EQ(appendError(byteCount), refused) << byteCount;
    EXPECT_EQ(signal.getSampleCount(), 1);
    EXPECT_EQ(notified, 1);
    // The frame stored before the refusals is intact, and position 1 still reads as empty. Of the
    // refused sizes, 28 is the subtle one: it is a whole number of shorts, 14, but not of
    // 13-channel frames.
    EXPECT_EQ(signal.getSample(12, 0), -12000);
    EXPECT_EQ(signal.getSample(0, 1), 0);
}

TEST_F(AppendDataTest, EveryAppendCallNotifiesOnceEvenWhenEmpty)
{
    signal.appendData(nullptr, 0);
    // The casts choose between the short and the double overload. With a count of 0 or -5 there is
    // nothing to read, so the null channel lists must not be followed, yet observers are still
    // told.
    signal.appendChannelData(static_cast<const short* const*>(nullptr), 0);
    signal.appendChannelData(static_cast<const double* const*>(nullptr), -5);
    EXPECT_EQ(notified, 3);
    EXPECT_EQ(signal.getSampleCount(), 0);
}

TEST(BufferedSignalTest, DoublesStoredAs16BitsTruncateAndSaturate)
{
    // Each value probes one rule: the fraction is dropped toward zero (1.9 to 1, -1.9 to -1),
    // anything beyond the short range stops at 32767 or -32768, and NaN becomes 0. The pair
    // 32767.9 and -32768.9 lies just past the limits.
    const double values[] = {1.9, -1.9, 70000.0, -70000.0, 32767.9, -32768.9, NAN, INFINITY, -1e300, 0.0};
    const double* perChannel[] = {values};
    TBufferedSignal<short> signal(4, 16, 1, 1000);
    signal.appendChannelData(perChannel, 10);
    std::vector<int> stored;
    for (int p = 0; p < 10; ++p)
        stored.push_back(signal.getSample(0, p));
    EXPECT_THAT(stored, ElementsAre(1, -1, 32767, -32768, 32767, -32768, 0, 32767, -32768, 0));
}

TEST(BufferedSignalTest, DoubleStoreKeepsDoublesAndReadsThemTruncated)
{
    // The ring holds just four samples per channel, so the first append fills it and the later
    // ones push out positions 0 and 1.
    TBufferedSignal<double> signal(2, 4, 2, 250);
    const double first[] = {-2.7, 2.7, 1e12, 0.5};
    const double second[] = {1, 2, 3, 4};
    const double* perChannel[] = {first, second};
    signal.appendChannelData(perChannel, 4);
    // Reading by sample converts to int: the fraction is dropped toward zero, and 1e12, too large
    // for an int, stops at INT_MAX. The stored doubles are unchanged, as the read by run below
    // shows.
    EXPECT_THAT((std::vector<int>{signal.getSample(0, 0), signal.getSample(0, 1), signal.getSample(0, 2)}),
                ElementsAre(-2, 2, INT_MAX));
    double out[4];
    signal.getSamples(0, 0, 4, out);
    EXPECT_THAT(out, ElementsAre(-2.7, 2.7, 1e12, 0.5));

    const short shorts[] = {-32768, 7};
    // Channel 1 starts one element into the same array, so a single sample per channel gives
    // -32768 to channel 0 and 7 to channel 1, both at position 4.
    const short* shortChannels[] = {shorts, shorts + 1};
    signal.appendChannelData(shortChannels, 1);
    EXPECT_EQ(signal.getSample(0, 4), -32768);
    EXPECT_EQ(signal.getSample(1, 4), 7);

    const double frame[] = {-0.25, 9.5};
    signal.appendData(reinterpret_cast<const char*>(frame), sizeof frame);
    signal.getSamples(1, 5, 1, out);
    EXPECT_EQ(out[0], 9.5);
    // A frame here is two doubles, 16 bytes. Eight bytes would serve channel 0 alone and are
    // refused.
    EXPECT_THROW(signal.appendData(reinterpret_cast<const char*>(frame), 8), Exception);

    // Six samples have been appended, so the ring holds positions 2 to 5 and block 1, positions 2
    // and 3, is the oldest block still complete.
    const double* block = signal.getBlockOf<double>(0, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_THAT((std::vector<double>{block[0], block[1]}), ElementsAre(1e12, 0.5));
    signal.releaseBlock(0, 1);
}

// Block paging of a ring of four blocks of 4 samples.
class RingBlocksTest : public ::testing::Test {
protected:
    static constexpr int kBlock = 4;
    static constexpr int kRing = 4 * kBlock;
    TBufferedSignal<short> signal{kBlock, kRing, 2, 1000};

    // Copies the block before releasing it, so the result does not depend on the page afterwards.
    // A null block becomes an empty vector, which keeps "no such block" distinct from a block of
    // zeros.
    std::vector<int> block(int channel, int b)
    {
        const short* data = signal.getBlock(channel, b);
        if (data == nullptr) return {};
        std::vector<int> values(data, data + kBlock);
        signal.releaseBlock(channel, b);
        return values;
    }
    // What appendRamp stores in block b when its ramp starts at 0: block 5 of channel 1 is 120,
    // 121, 122, 123.
    static std::vector<int> ramp(int channel, int b)
    {
        std::vector<int> values;
        for (int i = 0; i < kBlock; ++i)
            values.push_back(100 * channel + b * kBlock + i);
        return values;
    }
    // Expected for a block whose number is valid but whose samples have left the ring.
    const std::vector<int> zeros = std::vector<int>(kBlock, 0);
};

TEST_F(RingBlocksTest, ServesEveryBlockTheRingStillHolds)
{
    // The single append is longer than the ring: 36 samples go through 16 slots, and positions 20
    // to 35 remain.
    appendRamp(signal, 0, 2 * kRing + kBlock);  // blocks 0 to 8; the ring holds 5 to 8
    EXPECT_EQ(signal.getBlockCount(), 9);
    for (int b = 5; b <= 8; ++b)
        EXPECT_EQ(block(1, b), ramp(1, b)) << b;
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(block(1, b), zeros) << b;
    EXPECT_TRUE(block(1, 9).empty());
}

TEST_F(RingBlocksTest, ServesAWholeRingWhenTheBlockCountIsAMultipleOfIt)
{
    // With 35 samples the ring holds positions 19 to 34. Block 4 covers 16 to 19, so one sample of
    // it survives, and the block is given as zeros rather than in part.
    appendRamp(signal, 0, 2 * kRing + 3);  // 8 whole blocks and 3 samples of the next
    EXPECT_EQ(signal.getBlockCount(), 8);
    // The ring still holds block 4 from position 3 on only: it left with the newest samples.
    EXPECT_EQ(block(0, 4), zeros);
    for (int b = 5; b < 8; ++b)
        EXPECT_EQ(block(0, b), ramp(0, b)) << b;
    // Block 8 has three samples but is not whole, so there is no block to give.
    EXPECT_TRUE(block(0, 8).empty());

    // With exactly 32 samples no partial block takes up room, and the four blocks 4 to 7 must all
    // be served. The helper block() reads the fixture's signal, so this one is paged by hand.
    TBufferedSignal<short> exact(kBlock, kRing, 1, 1000);
    appendRamp(exact, 0, 2 * kRing);
    for (int b = 4; b < 8; ++b) {
        const short* data = exact.getBlock(0, b);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::vector<int>(data, data + kBlock), ramp(0, b)) << b;
        exact.releaseBlock(0, b);
    }
}

TEST_F(RingBlocksTest, ABlockPagedWhileHeldKeepsItsSamplesAfterTheRingMovesOn)
{
    appendRamp(signal, 0, kRing);
    // This read is what pages block 1 in. Block 2 is deliberately left unread, so that the two can
    // be compared once the ring has moved on.
    ASSERT_EQ(block(0, 1), ramp(0, 1));
    appendRamp(signal, kRing, 3 * kRing);
    // After 64 samples the ring holds positions 48 to 63. Position 5 therefore reads 0 by sample,
    // while the block containing it still comes from its page.
    EXPECT_EQ(signal.getSample(0, kBlock + 1), 0);
    EXPECT_EQ(block(0, 1), ramp(0, 1));
    EXPECT_EQ(block(0, 2), zeros);
}

TEST(BufferedSignalTest, MatchesAModelOverManyWrapsThroughAllThreeAppends)
{
    constexpr int kBlock = 8;
    constexpr int kRing = 5 * kBlock;
    constexpr int kChannels = 3;
    TBufferedSignal<short> signal(kBlock, kRing, kChannels, 500);
    // Keeps everything appended since the start, without a ring, so an expected value is a plain
    // lookup by absolute position.
    std::vector<std::vector<short>> model(kChannels);
    // A fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int call = 0; call < 200; ++call) {
        // Counts run from 0 to 29 against a ring of 40, so empty appends occur and runs start and
        // end at uneven places in the blocks.
        const int count = static_cast<int>(random() % 30);
        std::vector<std::vector<short>> values(kChannels);
        for (auto& v : values)
            for (int k = 0; k < count; ++k)
                v.push_back(static_cast<short>(random() % 65536 - 32768));
        switch (call % 3) {
            case 0: {
                std::vector<short> interleaved;
                for (int k = 0; k < count; ++k)
                    for (int c = 0; c < kChannels; ++c)
                        interleaved.push_back(values[c][k]);
                signal.appendData(reinterpret_cast<const char*>(interleaved.data()), interleaved.size() * 2);
                break;
            }
            case 1: {
                const short* perChannel[] = {values[0].data(), values[1].data(), values[2].data()};
                signal.appendChannelData(perChannel, count);
                break;
            }
            default: {
                std::vector<std::vector<double>> doubles(kChannels);
                // A double holds any short exactly, so converting back loses nothing and the same
                // model serves all three kinds of append.
                for (int c = 0; c < kChannels; ++c)
                    doubles[c].assign(values[c].begin(), values[c].end());
                const double* perChannel[] = {doubles[0].data(), doubles[1].data(), doubles[2].data()};
                signal.appendChannelData(perChannel, count);
            }
        }
        for (int c = 0; c < kChannels; ++c)
            model[c].insert(model[c].end(), values[c].begin(), values[c].end());
        const int total = static_cast<int>(model[0].size());
        ASSERT_EQ(signal.getSampleCount(), total);
        ASSERT_EQ(signal.getBlockCount(), total / kBlock);
        for (int c = 0; c < kChannels; ++c)
            for (int p = std::max(0, total - kRing - 2); p < total + 2; ++p) {
                const int expected = p >= total - kRing && p < total ? model[c][static_cast<std::size_t>(p)] : 0;
                ASSERT_EQ(signal.getSample(c, p), expected) << "call " << call << " channel " << c << " at " << p;
            }
    }
}

TEST(BufferedSignalTest, SampleCountMovedForwardReadsZerosWhereNothingWasAppended)
{
    TBufferedSignal<short> signal(4, 8, 1, 1000);
    appendRamp(signal, 1, 10);
    // Skips positions 10 to 12. Their slots 2 to 4 last held the values 3, 4 and 5, which must not
    // show through as samples of the new positions.
    signal.setSampleCount(13);
    EXPECT_EQ(signal.getBlockCount(), 3);
    EXPECT_THAT((std::vector<int>{signal.getSample(0, 9), signal.getSample(0, 10), signal.getSample(0, 12)}),
                ElementsAre(10, 0, 0));
    appendRamp(signal, 50, 1);
    EXPECT_EQ(signal.getSample(0, 13), 50);
    // Moving the count back makes position 11 the next to be written. Position 12 is then past the
    // end and reads 0.
    signal.setSampleCount(11);
    appendRamp(signal, 60, 1);
    EXPECT_EQ(signal.getSample(0, 11), 60);
    EXPECT_EQ(signal.getSample(0, 12), 0);
}

#ifndef NDEBUG
// Built only when NDEBUG is not defined, since the checks on the channel index are asserts and do
// not exist otherwise. With 13 channels the valid indices are 0 to 12.
TEST(BufferedSignalDeathTest, ChannelIndexOutOfRangeIsAsserted)
{
    TBufferedSignal<short> signal(4, 8, 13, 1000);
    EXPECT_DEATH(signal.getSample(13, 0), "");
    double out[1];
    EXPECT_DEATH(signal.getSamples(-1, 0, 1, out), "");
}
#endif

}  // namespace

}  // namespace buffered_signal_test
