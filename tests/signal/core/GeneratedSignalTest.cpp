/*
 * Checks a signal that computes its samples on demand by running a filter over the blocks of a
 * source signal, or by copying the source when there is no filter. Most expected values come from
 * convolving the whole source series at once, which has no blocks and so exposes mistakes at block
 * edges. Tests grow the source between reads to see that cached results near the old end are
 * computed again, also through chains where one generated signal feeds the next. Counting filters
 * check how much work a read causes.
 */
#include "signal/core/GeneratedSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/Saturate.h"
#include "signal/core/BufferedSignal.h"
#include "signal/filters/ConvolutionFilter.h"

namespace generated_signal_test {

namespace {

constexpr int kBlock = 16;

// y(n) = x(n + 1) + 2 x(n) + 3 x(n - 1): reaches one sample into each neighbour.
const std::vector<double> kTaps = {1.0, 2.0, 3.0};
// Output n takes tap j from input n + kDelay - j, so a delay of 1 puts the first tap on the
// following sample and centres the three taps.
constexpr int kDelay = 1;

// A one-channel recording and a plain copy of what was appended to it. The ring of 16384 samples
// is far longer than these tests need, so nothing is pushed out and the copy stays comparable from
// position 0.
class Source {
public:
    explicit Source(int rateHz = 250) : signal(kBlock, 1 << 14, 1, rateHz) {}

    void append(int count)
    {
        std::vector<short> piece(static_cast<std::size_t>(count));
        for (auto& value : piece) {
            // The value depends on the absolute position, taken before the push, so the series is
            // the same however it is cut into appends. It stays within -99 to 99: three passes of
            // kTaps, each growing it at most sixfold, reach 21384 and still fit a short.
            value = static_cast<short>((static_cast<int>(values.size()) * 53) % 199 - 99);
            values.push_back(value);
        }
        const short* channels[] = {piece.data()};
        signal.appendChannelData(channels, count);
    }

    TBufferedSignal<short> signal;
    std::vector<short> values;
};

// The filter applied to a whole series at once, zeros outside it.
std::vector<double> convolved(const std::vector<double>& x, const std::vector<double>& taps, int delay)
{
    std::vector<double> y(x.size());
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < static_cast<int>(taps.size()); ++j) {
            // Indices off either end are skipped, which equals reading zeros there. With a delay
            // of 1, output 0 uses inputs 1 and 0 for the first two taps, and the third would need
            // input -1.
            const int k = i + delay - j;
            if (k >= 0 && k < n) sum += taps[static_cast<std::size_t>(j)] * x[static_cast<std::size_t>(k)];
        }
        y[static_cast<std::size_t>(i)] = sum;
    }
    return y;
}

std::vector<double> asDoubles(const std::vector<short>& values)
{
    return {values.begin(), values.end()};
}

// Reads channel 0 from start to end in one call, which takes in the partial last block and crosses
// the block edges.
std::vector<double> readAll(TSignal& signal)
{
    std::vector<double> out(static_cast<std::size_t>(signal.getSampleCount()));
    signal.getSamples(0, 0, signal.getSampleCount(), out.data());
    return out;
}

// Counts the blocks it is asked for and passes the current block through.
class CountingFilter : public TFilter<short, short> {
public:
    // Left empty because the samples are expected through filterWindow; a signal that called this
    // one instead would leave the count at zero.
    void filterBlocks(const short*, short*, const short*, const short*, int) override {}
    void filterWindow(const TFilterWindow<short>& window, short* out) override
    {
        // Counted before the throw, so a failed attempt is included in the number of calls.
        ++calls;
        if (fail) throw std::runtime_error("filter failed");
        for (int k = 0; k < window.getCount(); ++k)
            out[k] = window.at(k);
    }
    int calls = 0;
    bool fail = false;
};

// The convolution, counting the outputs it is asked for.
class CountingConvolution : public TFilter<short, short> {
public:
    void filterBlocks(const short*, short*, const short*, const short*, int) override {}
    void filterWindow(const TFilterWindow<short>& window, short* out) override
    {
        outputs += window.getCount();
        inner.filterWindow(window, out);
    }
    // A part covers outputs from up to but not including to, so it adds its length and not a whole
    // block. This is what separates a partial computation from a full one in the totals.
    void filterPart(const TFilterWindow<short>& window, int from, int to, short* out) override
    {
        outputs += to - from;
        inner.filterPart(window, from, to, out);
    }
    // Hands on the inner filter's answer, so that a signal using the wrapper sees the same input
    // reach as with the bare convolution.
    TFilterSpan inputSpan(int channel, int from, int to, int count) const override
    {
        return inner.inputSpan(channel, from, to, count);
    }
    TConvolutionFilter<short, short> inner{kTaps.data(), 3, kDelay};
    int outputs = 0;
};

TEST(GeneratedSignalTest, FiltersAcrossBlockEdgesWithZerosBeyondTheSignal)
{
    Source source;
    source.append(5 * kBlock);
    TConvolutionFilter<short, short> filter(kTaps.data(), 3, kDelay);
    TGeneratedSignal<short, short> generated(&source.signal, &filter);
    EXPECT_EQ(generated.getSampleCount(), 5 * kBlock);
    EXPECT_EQ(generated.getBlockCount(), 5);
    EXPECT_EQ(generated.getSampleRate(), 250);

    // Five blocks of 16 samples give four inner edges where the taps need a neighbouring block.
    // The comparison can be exact because taps and samples are whole numbers.
    EXPECT_EQ(readAll(generated), convolved(asDoubles(source.values), kTaps, kDelay));
    // Sample 0 sees a zero before the start; the last sample a zero after the end.
    EXPECT_EQ(generated.getSample(0, 0), source.values[1] + 2 * source.values[0]);
    EXPECT_EQ(generated.getSample(0, 5 * kBlock - 1), 2 * source.values[79] + 3 * source.values[78]);
}

TEST(GeneratedSignalTest, ReadsOutsideTheSignalGiveZerosAndNoBlock)
{
    Source source;
    source.append(2 * kBlock);
    TConvolutionFilter<short, short> filter(kTaps.data(), 3, kDelay);
    TGeneratedSignal<short, short> generated(&source.signal, &filter);
    EXPECT_EQ(generated.getSample(0, 2 * kBlock), 0);
    EXPECT_EQ(generated.getSample(0, -1), 0);
    // By sample, a position outside reads as 0; by block, a number outside gives null. Two full
    // blocks make 0 and 1 the valid numbers.
    EXPECT_EQ(generated.getBlock(0, 2), nullptr);
    EXPECT_EQ(generated.getBlock(0, -1), nullptr);

    std::vector<double> out(6, -1.0);
    generated.getSamples(0, -3, 6, out.data());
    const std::vector<double> expected = convolved(asDoubles(source.values), kTaps, kDelay);
    EXPECT_EQ(out, (std::vector<double>{0, 0, 0, expected[0], expected[1], expected[2]}));
    // Starts two samples before the end at 32, so two filtered values are followed by four zeros
    // that overwrite what the previous read left there.
    generated.getSamples(0, 2 * kBlock - 2, 6, out.data());
    EXPECT_EQ(out, (std::vector<double>{expected[30], expected[31], 0, 0, 0, 0}));
}

TEST(GeneratedSignalTest, DoublesAreTruncatedBySampleAndGivenWholeBySamples)
{
    Source source;
    source.append(kBlock);
    const double scale = 0.9;
    // One tap without delay scales each sample, which gives fractions: -99 becomes -89.1, read
    // whole by getSamples and as -89 by getSample.
    TConvolutionFilter<short, double> filter(&scale, 1, 0);
    TGeneratedSignal<short, double> generated(&source.signal, &filter);
    for (int i = 0; i < kBlock; ++i) {
        const double value = 0.9 * source.values[static_cast<std::size_t>(i)];
        double sample = 0.0;
        generated.getSamples(0, i, 1, &sample);
        EXPECT_EQ(sample, value) << i;
        EXPECT_EQ(generated.getSample(0, i), static_cast<int>(std::trunc(value))) << i;
    }
}

TEST(GeneratedSignalTest, ComputesABlockOnceWhileTheCacheKeepsIt)
{
    Source source;
    source.append(3 * kBlock);
    CountingFilter filter;
    TGeneratedSignal<short, short> generated(&source.signal, &filter);
    EXPECT_EQ(filter.calls, 0);  // nothing ahead of use
    // Samples 20 and 21 and the run from 16 to 31 all lie in block 1, so three reads through two
    // different calls need one filter run.
    generated.getSample(0, 20);
    generated.getSample(0, 21);
    std::vector<double> out(kBlock);
    generated.getSamples(0, kBlock, kBlock, out.data());
    EXPECT_EQ(filter.calls, 1);
}

TEST(GeneratedSignalTest, ABlockWhoseFilterThrewIsComputedAtTheNextRead)
{
    Source source;
    source.append(3 * kBlock);
    CountingFilter filter;
    filter.fail = true;
    TGeneratedSignal<short, short> generated(&source.signal, &filter);
    // The block is requested before its filter can finish. It must not remain in the cache as if
    // it were computed, or the next read would return unfilled samples.
    EXPECT_THROW(generated.getBlock(0, 1), std::runtime_error);
    filter.fail = false;
    EXPECT_EQ(generated.getSample(0, 20), source.values[20]);
    // The failed call and the successful one. A count of 1 would mean that the block had not been
    // filtered again.
    EXPECT_EQ(filter.calls, 2);
}

TEST(GeneratedSignalTest, WithoutAFilterCopiesTheSourceSaturatingToSixteenBits)
{
    TBufferedSignal<double> source(4, 16, 1, 250);
    const std::vector<double> values = {70000.0, -1e9, std::numeric_limits<double>::quiet_NaN(), -2.7, 5.0};
    const double* channels[] = {values.data()};
    source.appendChannelData(channels, 5);
    TGeneratedSignal<short, short> copy(&source, nullptr);
    // Converting to 16 bits stops at the short limits, turns NaN into 0 and drops the fraction
    // toward zero. The fifth sample lies in a partial second block of the source and is copied
    // too.
    EXPECT_EQ(readAll(copy), (std::vector<double>{32767, -32768, 0, -2, 5}));
    // With doubles as output nothing is limited to 16 bits. The conversion happens in getSample,
    // where both large values fit an int and NaN still becomes 0.
    TGeneratedSignal<short, double> doubles(&source, nullptr);
    EXPECT_EQ(doubles.getSample(0, 0), 70000);
    EXPECT_EQ(doubles.getSample(0, 1), -1000000000);
    EXPECT_EQ(doubles.getSample(0, 2), 0);
}

// A strip printed while the test runs reads the filtered recording up to its
// last sample: the partial last block and the block before it must come from
// what the source holds, and be filtered again as the recording grows.
TEST(GeneratedSignalTest, FollowsAGrowingSourceToItsLastSample)
{
    Source source;
    source.append(2 * kBlock + 8);
    TConvolutionFilter<short, short> filter(kTaps.data(), 3, kDelay);
    TGeneratedSignal<short, short> generated(&source.signal, &filter);
    EXPECT_EQ(generated.getSampleCount(), 2 * kBlock + 8);
    // 40 samples are two blocks and a half, and the partial one is counted here, unlike in
    // TBufferedSignal, which counts whole blocks.
    EXPECT_EQ(generated.getBlockCount(), 3);
    EXPECT_EQ(readAll(generated), convolved(asDoubles(source.values), kTaps, kDelay));

    // The steps stay within a block, cross one or more edges, and at 144 samples end exactly on
    // one. Reading everything after each step fills the cache, so the next growth meets blocks
    // computed with zeros past the old end: output 39 used a zero for sample 40 until it arrived.
    for (const int step : {30, 1, 15, 16, 2, 40, 7}) {
        source.append(step);
        ASSERT_EQ(generated.getSampleCount(), static_cast<int>(source.values.size()));
        ASSERT_EQ(readAll(generated), convolved(asDoubles(source.values), kTaps, kDelay)) << "after " << step;
    }
}

TEST(GeneratedSignalTest, PassesGrowthDownAChain)
{
    Source source;
    source.append(kBlock + 5);
    TConvolutionFilter<short, short> first(kTaps.data(), 3, kDelay);
    const std::vector<double> smooth = {1.0, 1.0, 1.0, 1.0, 1.0};
    TConvolutionFilter<short, short> second(smooth.data(), 5, 2);
    const double half = 0.5;
    TConvolutionFilter<short, double> third(&half, 1, 0);
    TGeneratedSignal<short, short> stage1(&source.signal, &first);
    TGeneratedSignal<short, short> stage2(&stage1, &second);
    TGeneratedSignal<short, double> stage3(&stage2, &third);
    // Recomputed from the whole source at each call. The first two stages have whole taps, so
    // their short outputs lose nothing and no truncation is needed here; halving makes fractions,
    // but the last stage gives doubles.
    const auto expected = [&] {
        std::vector<double> y = convolved(convolved(asDoubles(source.values), kTaps, kDelay), smooth, 2);
        for (auto& value : y)
            value *= 0.5;
        return y;
    };
    EXPECT_EQ(readAll(stage3), expected());
    for (const int step : {3, 20, 9, 16, 1, 33}) {
        source.append(step);
        ASSERT_EQ(stage3.getSampleCount(), static_cast<int>(source.values.size()));
        ASSERT_EQ(readAll(stage3), expected()) << "after " << step;
    }
}

// Filters that reach most of a block each way: a growth changes the first
// stage up to a block before the old end, and the second a block before that.
TEST(GeneratedSignalTest, LongFiltersOfAChainFollowGrowthBackAcrossBlocks)
{
    Source source;
    source.append(3 * kBlock + 2);
    const std::vector<double> wide(25, 0.25);
    // Twenty-five taps with a delay of 12 reach 12 samples each way. When the source grows from 50
    // samples, stage 1 changes from position 38 and stage 2 from 26, which lies in an earlier
    // block.
    TConvolutionFilter<short, short> filter(wide.data(), 25, 12);
    TGeneratedSignal<short, short> stage1(&source.signal, &filter);
    TGeneratedSignal<short, short> stage2(&stage1, &filter);
    const auto expected = [&] {
        std::vector<double> y = convolved(asDoubles(source.values), wide, 12);
        // Taps of 0.25 leave fractions that the short output of each stage drops, so the model has
        // to truncate after both passes and not just at the end.
        for (auto& value : y)
            value = std::trunc(value);
        y = convolved(y, wide, 12);
        for (auto& value : y)
            value = std::trunc(value);
        return y;
    };
    EXPECT_EQ(readAll(stage2), expected());
    for (const int step : {1, 16, 5, 40}) {
        source.append(step);
        ASSERT_EQ(readAll(stage2), expected()) << "after " << step;
    }
}

TEST(GeneratedSignalTest, SettlesOnlyTheBlocksWhoseWindowsTheSourceHasSettled)
{
    Source source;
    source.append(4 * kBlock + 3);
    TConvolutionFilter<short, short> filter(kTaps.data(), 3, kDelay);
    TGeneratedSignal<short, short> stage1(&source.signal, &filter);
    TGeneratedSignal<short, short> stage2(&stage1, &filter);
    TGeneratedSignal<short, short> copy(&source.signal, nullptr);
    EXPECT_EQ(source.signal.getSettledSampleCount(), 4 * kBlock + 3);
    // Of the 67 source samples, block 4 has only three, so block 3 has a neighbour that may still
    // change and does not count as settled. That leaves three blocks here, and two in stage 2,
    // which needs settled neighbours from stage 1 in turn.
    EXPECT_EQ(stage1.getSettledSampleCount(), 3 * kBlock);
    EXPECT_EQ(stage2.getSettledSampleCount(), 2 * kBlock);
    // Without a filter no neighbour is involved, so the copy is settled as far as its source,
    // partial block included.
    EXPECT_EQ(copy.getSettledSampleCount(), 4 * kBlock + 3);
}

TEST(GeneratedSignalTest, ABlockOfAChainFiltersOfEachStageBelowOneBlockAndTheSamplesItsTapsReach)
{
    Source source;
    source.append(9 * kBlock);
    CountingConvolution first;
    CountingConvolution second;
    CountingConvolution third;
    TGeneratedSignal<short, short> stage1(&source.signal, &first);
    TGeneratedSignal<short, short> stage2(&stage1, &second);
    TGeneratedSignal<short, short> stage3(&stage2, &third);
    std::vector<double> out(kBlock);
    // Block 4, samples 64 to 79, lies well inside the nine blocks, so there are neighbours on both
    // sides at each stage and no edge of the signal shortens the work.
    stage3.getSamples(0, 4 * kBlock, kBlock, out.data());

    // Whole neighbours would make it 3 blocks at the second stage and 5 at the first.
    EXPECT_EQ(third.outputs, kBlock);
    // The third stage needs one sample on each side of its block, so the second filters at most 18
    // outputs. The first needs 20 at least, and the bound of 24 leaves some slack.
    EXPECT_LE(second.outputs, kBlock + 2);
    EXPECT_LE(first.outputs, kBlock + 8);
    const std::vector<double> once = convolved(asDoubles(source.values), kTaps, kDelay);
    const std::vector<double> twice = convolved(once, kTaps, kDelay);
    const std::vector<double> thrice = convolved(twice, kTaps, kDelay);
    EXPECT_EQ(out, std::vector<double>(thrice.begin() + 4 * kBlock, thrice.begin() + 5 * kBlock));

    // The parts are not kept: a neighbour read later is filtered whole.
    const int before = second.outputs;
    // Sample 80 was already computed as part of the earlier read. Filtering the full 16 outputs
    // now shows that the fragment was not taken for a finished block.
    stage2.getSamples(0, 5 * kBlock, kBlock, out.data());
    EXPECT_EQ(second.outputs, before + kBlock);
    EXPECT_EQ(out, std::vector<double>(twice.begin() + 5 * kBlock, twice.begin() + 6 * kBlock));
}

TEST(GeneratedSignalTest, RemovesItselfFromTheSourceWhenDestroyed)
{
    struct Counter : TSignalObserver {
        void signalUpdated() override { ++calls; }
        int calls = 0;
    } counter;
    Source source;
    source.append(kBlock);
    auto generated = std::make_unique<TGeneratedSignal<short, short>>(&source.signal, nullptr);
    // Attached after the first append, so a single later append should bring the count to 1.
    source.signal.addObserver(&counter);
    generated.reset();
    // Notifies the observers that remain. If the destroyed signal were still registered, this
    // append would call into freed memory.
    source.append(kBlock);
    EXPECT_EQ(counter.calls, 1);
}

}  // namespace

}  // namespace generated_signal_test
