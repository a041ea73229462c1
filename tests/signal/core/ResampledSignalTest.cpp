/*
 * Compares a resampled view with source values worked out by hand or by small reference functions.
 * A test appends shorts to a TBufferedSignal, builds a TResampledSignal over it at another rate,
 * and reads the view through getSamples, getSample or getBlock. Whole-number ratios of 2 or more
 * are expected to give truncated means of groups; other rates give weighted neighbours. Later
 * tests append after the view exists, so they also cover notification, recomputing of partly
 * filled blocks and the getBlock/releaseBlock pairing that pins a block.
 */
#include "signal/core/ResampledSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "signal/core/BufferedSignal.h"

namespace resampled_signal_test {

namespace {

// 65536 samples, well above the 20000 that the longest source here receives.
constexpr int kRing = 1 << 16;

// A growing source of one channel with a ring that keeps everything a test
// appends.
class Source {
public:
    Source(int blockSize, int rateHz) : signal(blockSize, kRing, 1, rateHz) {}

    void append(const std::vector<short>& values)
    {
        const short* channels[] = {values.data()};
        signal.appendChannelData(channels, static_cast<int>(values.size()));
    }

    TBufferedSignal<short> signal;
};

// Values stay within -100..100 and repeat only after 201 samples, as 37 and 201 share no factor,
// so a shifted read shows up. The first ones are -100, -63, -26, 11. Passing the length so far as
// `from` continues the sequence: pattern(1000) followed by pattern(1000, 1000) equals
// pattern(2000).
std::vector<short> pattern(int count, int from = 0)
{
    std::vector<short> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<short>(((from + i) * 37) % 201 - 100);
    return values;
}

std::vector<double> read(TSignal& signal, int start, int count)
{
    // Filled with -1 so that an entry getSamples leaves unwritten doesn't pass for the 0 expected
    // outside the signal.
    std::vector<double> out(static_cast<std::size_t>(count), -1.0);
    signal.getSamples(0, start, count, out.data());
    return out;
}

// Decimation by 4, as the post-test classification views the recording.
int meanOf4(const std::vector<short>& source, int j)
{
    const int sum = source[4 * j] + source[4 * j + 1] + source[4 * j + 2] + source[4 * j + 3];
    // Truncation goes toward zero: the first group of pattern() sums to -178, its mean is -44.5
    // and the result is -44, where floor would give -45.
    return static_cast<int>(std::trunc(sum * 0.25));
}

struct CountingObserver : TSignalObserver {
    void signalUpdated() override { ++calls; }
    int calls = 0;
};

TEST(ResampledSignalTest, TakesTheSourcesLayoutAtTheNewRate)
{
    TBufferedSignal<short> source(4096, kRing, 3, 1000);
    source.getChannel(1)->setName("II");
    source.setBits(12);
    source.setRange(-5.0, 5.0);
    std::vector<short> zeros(20000);
    const short* channels[] = {zeros.data(), zeros.data(), zeros.data()};
    source.appendChannelData(channels, 20000);

    TResampledSignal<short> view(&source, 250);
    EXPECT_EQ(view.getChannelCount(), 3);
    EXPECT_STREQ(view.getChannel(1)->getName(), "II");
    EXPECT_EQ(view.getSampleRate(), 250);
    EXPECT_EQ(view.getBlockSize(), 4096);
    EXPECT_EQ(view.getBits(), 12);
    EXPECT_EQ(view.getGain(), source.getGain());
    EXPECT_EQ(view.getStorageWidth(), 16);
    // 20000 samples × 250 / 1000.
    EXPECT_EQ(view.getSampleCount(), 5000);
    EXPECT_EQ(view.getBlockCount(), 2);  // one whole block and the partial one
}

TEST(ResampledSignalTest, ChoosesTheRuleFromTheRatesAndTruncatesTheCountInExtendedPrecision)
{
    struct Case {
        int rateHz;
        bool decimating;
        int factor;
        int sampleCount;  // of a 10000-sample source at 1000 Hz
    };
    // Decimation is expected where the source rate is a multiple of 2 or more of the new one;
    // otherwise the factor reads 0, equal rates included. The 300 Hz row gives 2999 because the
    // double nearest 0.3 lies just below it: 10000 times it is 2999.999…, which extended precision
    // keeps and truncates, while rounding to double would give 3000. The double nearest 0.4 lies
    // just above, so 400 Hz gives the full 4000.
    const Case cases[] = {
        {250, true, 4, 2500},    {500, true, 2, 5000},    {300, false, 0, 2999},
        {1000, false, 0, 10000}, {2000, false, 0, 20000}, {400, false, 0, 4000},
    };
    Source source(4096, 1000);
    source.append(pattern(10000));
    for (const auto& c : cases) {
        TResampledSignal<short> view(&source.signal, c.rateHz);
        EXPECT_EQ(view.isDecimating(), c.decimating) << c.rateHz;
        EXPECT_EQ(view.getDecimationFactor(), c.factor) << c.rateHz;
        EXPECT_EQ(view.getSampleCount(), c.sampleCount) << c.rateHz;
    }
}

TEST(ResampledSignalTest, DecimationServesTheTruncatedMeanOfEachGroup)
{
    Source source(4096, 1000);
    std::vector<short> values = pattern(20000);
    // These four form group 7 (28 / 4). Their negative half tells truncation, -2, from floor, -3.
    values[28] = -1, values[29] = -2, values[30] = -3, values[31] = -4;  // mean -2.5
    source.append(values);
    TResampledSignal<short> view(&source.signal, 250);
    EXPECT_EQ(view.getSample(0, 7), -2);
    // 5000 samples cross the block boundary at 4096, so one read joins two blocks.
    const std::vector<double> samples = read(view, 0, 5000);
    for (int j = 0; j < 5000; ++j)
        ASSERT_EQ(samples[static_cast<std::size_t>(j)], meanOf4(values, j)) << j;
}

TEST(ResampledSignalTest, InterpolationWeighsTheTwoNeighbouringSourceSamples)
{
    Source source(64, 1000);
    std::vector<short> values = pattern(1000);
    source.append(values);
    // Reference value at source position x: the samples on either side, weighted by closeness. At
    // x = 0.5 the pattern gives (-100 - 63) / 2 = -81.5, which the caller truncates to -81.
    const auto interpolated = [&](double x) {
        const int i = static_cast<int>(std::floor(x));
        // Past the last source sample the neighbour counts as 0, so at x = 999.5 the result is
        // half of the last sample.
        const double next = i + 1 < 1000 ? values[static_cast<std::size_t>(i + 1)] : 0.0;
        return (1 - (x - i)) * values[static_cast<std::size_t>(i)] + (x - i) * next;
    };

    // Doubling the rate: the source samples, then the truncated means between them.
    TResampledSignal<short> doubled(&source.signal, 2000);
    std::vector<double> samples = read(doubled, 0, 2000);
    for (int k = 0; k < 1000; ++k) {
        ASSERT_EQ(samples[static_cast<std::size_t>(2 * k)], values[static_cast<std::size_t>(k)]) << k;
        ASSERT_EQ(samples[static_cast<std::size_t>(2 * k + 1)], std::trunc(interpolated(k + 0.5))) << k;
    }

    // 400 Hz: x_j = 2.5 j, exact in binary.
    TResampledSignal<short> at400(&source.signal, 400);
    // For j = 1, x = 2.5 lies between -26 and 11: the mean -7.5 is served as -7.
    samples = read(at400, 0, 400);
    for (int j = 0; j < 400; ++j)
        ASSERT_EQ(samples[static_cast<std::size_t>(j)], std::trunc(interpolated(2.5 * j))) << j;

    // 300 Hz: x_j = j × 3.33…, accumulated block by block; a ramp shows the
    // positions land where they should, give or take the truncation.
    std::vector<short> ramp(1000);
    // With slope 3 and a step of 10/3 source samples, output j should be 10 j. The largest value,
    // 2997, fits a short.
    for (int i = 0; i < 1000; ++i)
        ramp[static_cast<std::size_t>(i)] = static_cast<short>(3 * i);
    Source rampSource(64, 1000);
    rampSource.append(ramp);
    TResampledSignal<short> at300(&rampSource.signal, 300);
    EXPECT_EQ(at300.getSampleCount(), 299);  // 1000 × 0.3 in extended precision
    samples = read(at300, 0, 299);
    // A position that lands a hair below its exact place gives 9.99…, truncated to 9, hence the
    // tolerance of 1.
    for (int j = 0; j < 299; ++j)
        ASSERT_NEAR(samples[static_cast<std::size_t>(j)], 10.0 * j, 1.0) << j;
}

TEST(ResampledSignalTest, SameRateCopiesTheSource)
{
    Source source(64, 500);
    const std::vector<short> values = pattern(300);
    source.append(values);
    TResampledSignal<short> view(&source.signal, 500);
    // 300 samples in blocks of 64 make the read cross four block boundaries, the last block being
    // partial.
    const std::vector<double> samples = read(view, 0, 300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(samples[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)]) << i;
}

// The recording of a short test (10 000 samples at 1000 Hz, blocks of 4096)
// fits no whole block at 250 Hz: its samples must still be served, or the
// classification of the tail beats sees a flat line.
TEST(ResampledSignalTest, ServesThePartialLastBlockAndNothingPastTheSampleCount)
{
    Source source(4096, 1000);
    const std::vector<short> values = pattern(10000);
    source.append(values);
    TResampledSignal<short> view(&source.signal, 250);
    ASSERT_EQ(view.getSampleCount(), 2500);
    EXPECT_EQ(view.getBlockCount(), 1);

    // Output k holds sample k - 3: three zeros before the signal, 2500 samples, then seven zeros
    // after it.
    const std::vector<double> samples = read(view, -3, 2510);
    for (int k = 0; k < 2510; ++k) {
        const int j = k - 3;
        const double expected = j >= 0 && j < 2500 ? meanOf4(values, j) : 0.0;
        ASSERT_EQ(samples[static_cast<std::size_t>(k)], expected) << j;
    }
    EXPECT_EQ(view.getSample(0, 2499), meanOf4(values, 2499));
    EXPECT_EQ(view.getSample(0, 2500), 0);
    EXPECT_EQ(view.getSample(0, -1), 0);
    // Block 1 would start at sample 4096, past the 2500 the view has, so there is nothing to
    // serve.
    EXPECT_EQ(view.getBlock(0, 1), nullptr);
}

TEST(ResampledSignalTest, FollowsAGrowingSourceAndRecomputesTheBlockItServedPartly)
{
    Source source(64, 1000);
    std::vector<short> values = pattern(1000);
    source.append(values);
    TResampledSignal<short> view(&source.signal, 250);
    CountingObserver follower;
    // The view observes the source and the follower observes the view, so an append to the source
    // has to travel through the view to reach it.
    view.addObserver(&follower);
    ASSERT_EQ(view.getSampleCount(), 250);
    EXPECT_EQ(view.getSample(0, 249), meanOf4(values, 249));
    // Reading the block now makes the view compute it while only samples 192 to 249 exist; the
    // reads after the append show whether it is computed again.
    std::vector<double> tail = read(view, 192, 64);  // block 3, partial: 58 samples

    const std::vector<short> more = pattern(1000, 1000);
    source.append(more);
    values.insert(values.end(), more.begin(), more.end());
    EXPECT_EQ(view.getSampleCount(), 500);  // on the same call
    // 500 samples fill seven blocks of 64 and 52 samples of an eighth.
    EXPECT_EQ(view.getBlockCount(), 8);
    EXPECT_EQ(follower.calls, 1);

    tail = read(view, 0, 500);
    for (int j = 0; j < 500; ++j)
        ASSERT_EQ(tail[static_cast<std::size_t>(j)], meanOf4(values, j)) << j;

    // Growth in steps smaller than a block, each read in between.
    for (int step = 0; step < 20; ++step) {
        // 37 is not a multiple of 4, so groups straddle two appends: after the first step 2037
        // samples give 509 outputs and one source sample waits for the next piece.
        const std::vector<short> piece = pattern(37, static_cast<int>(values.size()));
        source.append(piece);
        values.insert(values.end(), piece.begin(), piece.end());
        const int count = view.getSampleCount();
        ASSERT_EQ(count, static_cast<int>(values.size()) / 4);
        // 70 samples are more than a block of 64, so each read takes in the growing last block and
        // at least part of the one before.
        const std::vector<double> samples = read(view, count - 70, 70);
        for (int k = 0; k < 70; ++k)
            ASSERT_EQ(samples[static_cast<std::size_t>(k)], meanOf4(values, count - 70 + k)) << step << " " << k;
    }

    // Appending to the view itself changes nothing but tells its observers.
    const int before = view.getSampleCount();
    const short* channels[] = {more.data()};
    view.appendChannelData(channels, 10);
    EXPECT_EQ(view.getSampleCount(), before);
    view.removeObserver(&follower);
}

TEST(ResampledSignalTest, AReaderHoldingAPartBlockKeepsItUntilReleased)
{
    Source source(64, 1000);
    std::vector<short> values = pattern(100);  // 25 samples at 250 Hz
    source.append(values);
    TResampledSignal<short> view(&source.signal, 250);
    const short* held = view.getBlock(0, 0);
    ASSERT_NE(held, nullptr);
    // Only 25 samples exist, and the rest of the part block reads as zeros.
    EXPECT_EQ(held[30], 0);
    const std::vector<short> more = pattern(100, 100);
    source.append(more);
    values.insert(values.end(), more.begin(), more.end());
    // The view now has 50 samples, but a held block may not change under its reader, so the same
    // pointer comes back. This call also adds a second reference.
    EXPECT_EQ(view.getBlock(0, 0), held);  // still held: served as it was
    EXPECT_EQ(held[30], 0);
    // Two getBlock calls took two references; both have to go before the block can be computed
    // afresh.
    view.releaseBlock(0, 0);
    view.releaseBlock(0, 0);
    const short* fresh = view.getBlock(0, 0);
    ASSERT_NE(fresh, nullptr);
    // Source samples 120 to 123 are -82, -45, -8 and 29, mean -26.5, so the expected value is -26
    // and differs from the stale 0.
    EXPECT_EQ(fresh[30], meanOf4(values, 30));
    view.releaseBlock(0, 0);
}

TEST(ResampledSignalTest, RemovesItselfFromTheSourceWhenDestroyed)
{
    Source source(64, 1000);
    source.append(pattern(100));
    CountingObserver before;
    CountingObserver after;
    source.signal.addObserver(&before);
    auto view = std::make_unique<TResampledSignal<short>>(&source.signal, 250);
    // The view sits between the two observers in the list, so its removal must disturb neither the
    // one before nor the one after.
    source.signal.addObserver(&after);
    view.reset();
    source.append(pattern(100));  // a dangling observer would be called here
    EXPECT_EQ(before.calls, 1);
    EXPECT_EQ(after.calls, 1);
}

TEST(ResampledSignalTest, NarrowsValuesBeyondSixteenBitsBySaturating)
{
    TBufferedSignal<double> source(8, 64, 1, 1000);
    // The short range is -32768..32767. Larger magnitudes stop at its ends, NaN becomes 0, and
    // fractions are dropped toward zero: -32768.9 gives -32768 and -2.7 gives -2.
    const std::vector<double> values = {
        70000.0, -1e9, std::numeric_limits<double>::quiet_NaN(), -32768.9, 32767.9, 1e300, -2.7, 2.7};
    const double* channels[] = {values.data()};
    source.appendChannelData(channels, 8);

    TResampledSignal<short> same(&source, 1000);
    EXPECT_EQ(read(same, 0, 8), (std::vector<double>{32767, -32768, 0, -32768, 32767, 32767, -2, 2}));
    TResampledSignal<short> doubled(&source, 2000);
    EXPECT_EQ(doubled.getSample(0, 0), 32767);
    // The limit applies after the weighing: narrowing the inputs first would give (32767 - 32768)
    // / 2, truncated to 0.
    EXPECT_EQ(doubled.getSample(0, 1), -32768);  // (70000 - 1e9) / 2
    TResampledSignal<short> halved(&source, 500);
    EXPECT_EQ(halved.getSample(0, 0), -32768);  // (70000 - 1e9) / 2
    EXPECT_EQ(halved.getSample(0, 2), 32767);   // (32767.9 + 1e300) / 2
}

}  // namespace

}  // namespace resampled_signal_test
