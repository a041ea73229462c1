#include "signal/filters/AdaptiveGaussianStreamFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "AdaptiveGaussianReference.h"
#include "SyntheticBeats.h"
#include "platform/Exception.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/ExtendedPrecision.h"
#include "signal/filters/AdaptiveGaussian.h"
#include "signal/filters/AdaptiveGaussianSmoother.h"

namespace adaptive_gaussian_stream_filter_test {

namespace {

using Filter = TAdaptiveGaussianStreamFilter<short, short>;
namespace sb = synthetic_beats;

constexpr int kRateHz = 500;
constexpr int kBlock = 4096;

// The live display path in miniature: a 500 Hz input fed in small blocks, a
// beat list on it whose beats arrive once the input has passed their end,
// an averager over the same input with the live 20 s age, and the filter.
struct LiveChain {
    explicit LiveChain(int channels = 2, int listCapacity = 10000, int block = kBlock)
        : input(block, 20 * block, channels, kRateHz),
          output(block, 100 * block, channels, kRateHz),
          beats(&input, listCapacity),
          averager(&input, &beats, 20.0),
          filter(&beats, 0.0, &averager)
    {
        filter.setInput(&input, 0);
        filter.setOutput(&output);
        gains.assign(static_cast<std::size_t>(channels), 1.0);
        history.resize(static_cast<std::size_t>(channels));
    }

    // Feeds seconds of input in calls of step samples; with beats, every beat
    // whose end the input has passed is listed (and averaged when average).
    void feed(double seconds, bool withBeats = true, bool average = true, int step = 50)
    {
        const int end = input.getSampleCount() + static_cast<int>(std::lround(seconds * kRateHz));
        while (input.getSampleCount() < end) {
            const int run = std::min(step, end - input.getSampleCount());
            sb::append(input, shape, gains, run);
            for (int c = 0; c < input.getChannelCount(); ++c) {
                auto& h = history[static_cast<std::size_t>(c)];
                for (int i = input.getSampleCount() - run; i < input.getSampleCount(); ++i)
                    h.push_back(static_cast<short>(input.getSample(c, i)));
            }
            const double nowSec = input.getDuration();
            if (withBeats) {
                while ((nextBeat + 1) * shape.rrSec <= nowSec + 1e-9) {
                    TBeat b = sb::beat(&input, nextBeat * shape.rrSec, shape.rrSec);
                    b.setSource(beats.addBeat(b), &input);
                    if (average) averager.addBeat(b);
                    ++nextBeat;
                }
            } else {
                nextBeat = static_cast<int>(nowSec / shape.rrSec);
            }
            filter.process();
        }
    }

    // Every input sample of the channel so far (the ring keeps only 20 blocks).
    const std::vector<short>& inputOf(int channel) const { return history[static_cast<std::size_t>(channel)]; }

    std::vector<short> outputOf(int channel)
    {
        std::vector<short> v(static_cast<std::size_t>(output.getSampleCount()));
        for (int i = 0; i < output.getSampleCount(); ++i)
            v[static_cast<std::size_t>(i)] = static_cast<short>(output.getSample(channel, i));
        return v;
    }

    sb::Shape shape;
    std::vector<double> gains;
    std::vector<std::vector<short>> history;
    TBufferedSignal<short> input;
    TBufferedSignal<short> output;
    TBufferedBeatList beats;
    TBeatAverager averager;
    Filter filter;
    int nextBeat = 0;
};

// What the processor of a channel gives for input samples [from, to) of x,
// by the formulas, with the marks of the filter's mark signal, the reference
// power given and the variance low-pass starting afresh at from.
std::vector<short> expectedOutput(const std::vector<short>& x, TSignal& marks, int channel, double power, int from,
                                  int to)
{
    namespace ar = adaptive_reference;
    const auto in = [&](int i) {
        return i >= 0 && i < static_cast<int>(x.size()) ? static_cast<double>(x[static_cast<std::size_t>(i)]) : 0.0;
    };
    constexpr int kFit = kRateHz / 25 - 1;
    constexpr int kWindow = kRateHz / 10;
    // Each sample's squared residual from its fit, computed once: the windows of neighbouring samples share
    // all but two of them.
    const int first = from - kWindow / 2;
    std::vector<double> squaredResidual(static_cast<std::size_t>(std::max(to - from, 0) + kWindow));
    for (std::size_t k = 0; k < squaredResidual.size(); ++k) {
        const int s = first + static_cast<int>(k);
        const double residual = in(s) - static_cast<double>(ar::squareFit(in, s, kFit));
        squaredResidual[k] = residual * residual;
    }
    ar::LowPass lowPass = ar::LowPass::forRate(kRateHz);
    std::vector<short> out;
    for (int i = from; i < to; ++i) {
        if (i < kWindow || power < 433) {
            out.push_back(x[static_cast<std::size_t>(i)]);
            continue;
        }
        double v = 0;
        for (int s = i - kWindow / 2; s <= i + kWindow / 2; ++s)
            v += squaredResidual[static_cast<std::size_t>(s - first)];
        v /= kWindow - 1;
        if (marks.getSample(channel, i) == 1) v /= 36;
        out.push_back(ar::smooth(in, i, lowPass.step(v), power, 1.0));
    }
    return out;
}

void expectSame(const std::vector<short>& actual, const std::vector<short>& expected, int offset, int channel)
{
    ASSERT_EQ(actual.size(), expected.size());
    int differences = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && ++differences <= 5)
            ADD_FAILURE() << "channel " << channel << " sample " << offset + static_cast<int>(i) << ": " << actual[i]
                          << " instead of " << expected[i];
    EXPECT_EQ(differences, 0);
}

TEST(AdaptiveGaussianStreamFilterTest, OtherRatesThrowOnTheFirstProcessNotAtConstruction)
{
    for (int rateHz : {250, 1000}) {
        TBufferedSignal<short> input(100, 2000, 1, rateHz);
        TBufferedSignal<short> output(100, 2000, 1, rateHz);
        TBufferedBeatList beats(&input, 10);
        TBeatAverager averager(&input, &beats, 20.0);
        Filter filter(&beats, 0.0, &averager);
        filter.setInput(&input, 0);
        filter.setOutput(&output);
        try {
            filter.process();
            FAIL() << rateHz;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(),
                      "TAdaptiveGaussianStreamFilter : unsupported input signal sampling rate (should be "
                      "500 hz)");
        }
    }
}

TEST(AdaptiveGaussianStreamFilterTest, OutputWaitsForTheAveragerThenKeepsFourSecondsAndTheLastBeatsEnd)
{
    LiveChain chain;
    // Beats listed but none averaged: nothing comes out (the marks keep up,
    // so the 5-s rule never applies).
    chain.feed(12.0, true, false);
    EXPECT_EQ(chain.output.getSampleCount(), 0);
    TBeat admitted;
    ASSERT_TRUE(chain.beats.getLastBeat(admitted));
    chain.averager.addBeat(admitted);
    for (int k = 0; k < 40; ++k) {
        chain.feed(0.1 + 0.013 * k);
        const double inputSec = chain.input.getDuration();
        TBeat last;
        ASSERT_TRUE(chain.beats.getLastBeat(last));
        const double lastEndSec = last.getTime() + last.getDuration();
        const int expected = ExtendedPrecision::truncatedProduct(std::min(lastEndSec, inputSec - 4.0), kRateHz);
        EXPECT_EQ(chain.output.getSampleCount(), std::max(expected, 0)) << inputSec;
        EXPECT_EQ(chain.filter.getPosition(), chain.output.getSampleCount());
    }
}

TEST(AdaptiveGaussianStreamFilterTest, WithoutBeatsOutputStaysFiveSecondsBehindWithEveryMarkSet)
{
    LiveChain quiet;
    quiet.feed(4.9, false);
    EXPECT_EQ(quiet.output.getSampleCount(), 0);
    quiet.feed(9.1, false);
    const int due = quiet.input.getSampleCount() - 5 * kRateHz;
    EXPECT_NEAR(quiet.output.getSampleCount(), due, 1);
    TBufferedSignal<short>* marks = quiet.filter.getMarkSignal();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->getSampleCount(), quiet.output.getSampleCount());
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < marks->getSampleCount(); i += 37)
            EXPECT_EQ(marks->getSample(c, i), 1);
    // The reference powers were never taken: every sample is the input's.
    const std::vector<short> in = quiet.inputOf(0);
    for (int i = 0; i < quiet.output.getSampleCount(); ++i)
        ASSERT_EQ(quiet.output.getSample(0, i), in[static_cast<std::size_t>(i)]) << i;
}

TEST(AdaptiveGaussianStreamFilterTest, SmoothsByTheFormulasAndCopiesWeakLeadsAndTheFirstSamples)
{
    LiveChain chain(2);
    chain.gains = {1.0, 0.005};  // the second lead's average is noise alone
    chain.shape.noise = 15;
    chain.feed(chain.shape.rrSec + 0.01);
    // The powers are taken when the first beat is averaged.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(chain.filter.getProcessor(c)->getReferencePower(),
                  AdaptiveGaussian::referencePower(chain.averager, c));
    chain.feed(30.0);
    ASSERT_GT(chain.output.getSampleCount(), 20 * kRateHz);
    const double strong = chain.filter.getProcessor(0)->getReferencePower();
    const double weak = chain.filter.getProcessor(1)->getReferencePower();
    EXPECT_GE(strong, 433);
    EXPECT_LT(weak, 433);
    EXPECT_GT(weak, 0);
    for (int c = 0; c < 2; ++c) {
        const double power = chain.filter.getProcessor(c)->getReferencePower();
        expectSame(
            chain.outputOf(c),
            expectedOutput(chain.inputOf(c), *chain.filter.getMarkSignal(), c, power, 0, chain.output.getSampleCount()),
            0, c);
    }
    const std::vector<short> out = chain.outputOf(0);
    const std::vector<short>& in = chain.inputOf(0);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 50, in.begin()));
    // The flat stretches lose most of their noise.
    double inNoise = 0, outNoise = 0;
    for (int i = 5 * kRateHz; i < chain.output.getSampleCount(); ++i) {
        const double p = std::fmod(static_cast<double>(i) / kRateHz, chain.shape.rrSec);
        if (p > 0.05 && p < 0.15) {
            inNoise += std::abs(in[static_cast<std::size_t>(i)]);
            outNoise += std::abs(out[static_cast<std::size_t>(i)]);
        }
    }
    EXPECT_LT(outNoise, 0.5 * inNoise);
}

TEST(AdaptiveGaussianStreamFilterTest, MarksHoldTheQrsRegionsOfTheBeats)
{
    LiveChain chain(1);
    chain.feed(6.0);
    TBufferedSignal<short>& marks = *chain.filter.getMarkSignal();
    // Beat 3: R wave at 2.7 s, QRS region 2.62 ... 2.77 s (samples 1310 ... 1385).
    for (int i = 1290; i < 1410; ++i) {
        if (i == 1310 || i == 1385) continue;  // on the edges
        EXPECT_EQ(marks.getSample(0, i), i > 1310 && i < 1385 ? 1 : 0) << i;
    }
}

TEST(AdaptiveGaussianStreamFilterTest, ABacklogOfMoreThanTenThousandSamplesGoesOutInOneCallAsInOnePass)
{
    // Beats keep coming but the averager admits none (sustained bigeminy):
    // nothing comes out for 40 s, then one admitted beat releases it all.
    LiveChain chain(2);
    chain.feed(40.0, true, false);
    ASSERT_EQ(chain.output.getSampleCount(), 0);
    TBeat last;
    ASSERT_TRUE(chain.beats.getLastBeat(last));
    chain.averager.addBeat(last);
    chain.filter.process();
    const int target = ExtendedPrecision::truncatedProduct(chain.input.getDuration() - 4.0, kRateHz);
    ASSERT_EQ(chain.output.getSampleCount(), target);
    ASSERT_GT(target, Filter::kRowLength);
    for (int c = 0; c < 2; ++c)
        expectSame(chain.outputOf(c),
                   expectedOutput(chain.inputOf(c), *chain.filter.getMarkSignal(), c,
                                  chain.filter.getProcessor(c)->getReferencePower(), 0, target),
                   0, c);
}

TEST(AdaptiveGaussianStreamFilterTest, ABacklogBeyondTheRingsMovesOnToTheOldestSampleStillHeld)
{
    LiveChain chain(1);
    chain.feed(200.0, true, false, 1000);
    ASSERT_EQ(chain.output.getSampleCount(), 0);
    TBeat last;
    ASSERT_TRUE(chain.beats.getLastBeat(last));
    ASSERT_TRUE(chain.averager.addBeat(last));
    chain.feed(0.1, true, false);
    const int count = chain.input.getSampleCount();
    const int target = ExtendedPrecision::truncatedProduct(chain.input.getDuration() - 4.0, kRateHz);
    ASSERT_EQ(chain.output.getSampleCount(), target);
    // The rings hold the last 20 blocks; smoothing needs 35 samples before
    // the sample it smooths (the noise window's 26 and the fit's 9).
    const int oldestHeld = count - Filter::kRingBlocks * kBlock;
    const int resume = oldestHeld + 35;
    const std::vector<short> out = chain.outputOf(0);
    const std::vector<short>& in = chain.inputOf(0);
    for (int i = 0; i < resume; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], i < oldestHeld ? 0 : in[static_cast<std::size_t>(i)]) << i;
    expectSame(std::vector<short>(out.begin() + resume, out.end()),
               expectedOutput(in, *chain.filter.getMarkSignal(), 0, chain.filter.getProcessor(0)->getReferencePower(),
                              resume, target),
               resume, 0);
}

TEST(AdaptiveGaussianStreamFilterTest, MarkingGoesOnByTimeOnceTheBeatListIsFull)
{
    LiveChain full(1, 8);
    LiveChain roomy(1);
    full.feed(30.0);
    roomy.feed(30.0);
    ASSERT_EQ(full.beats.getCount(), 8);
    EXPECT_EQ(full.filter.getLastBeat(), 7);
    TBufferedSignal<short>& fullMarks = *full.filter.getMarkSignal();
    TBufferedSignal<short>& roomyMarks = *roomy.filter.getMarkSignal();
    ASSERT_EQ(fullMarks.getSampleCount(), roomyMarks.getSampleCount());
    // Every beat is marked, none as a 5-s gap.
    EXPECT_GT(fullMarks.getSampleCount(), 29 * kRateHz);
    for (int i = 0; i < fullMarks.getSampleCount(); ++i)
        ASSERT_EQ(fullMarks.getSample(0, i), roomyMarks.getSample(0, i)) << i;
    EXPECT_EQ(full.outputOf(0), roomy.outputOf(0));
}

TEST(AdaptiveGaussianStreamFilterTest, ReferencePowersAreTakenAgainWhenBeatsResumeAfterAGap)
{
    LiveChain chain(1);
    chain.feed(chain.shape.rrSec + 0.01);
    const double before = chain.filter.getProcessor(0)->getReferencePower();
    EXPECT_EQ(before, AdaptiveGaussian::referencePower(chain.averager, 0));
    chain.feed(10.0);
    // 8 s without a beat: the 5-s rule takes over.
    chain.feed(8.0, false);
    EXPECT_NEAR(chain.output.getSampleCount(), chain.input.getSampleCount() - 5 * kRateHz, 1);
    EXPECT_EQ(chain.filter.getProcessor(0)->getReferencePower(), before);
    // Louder beats resume; the first one averaged sets the powers anew.
    chain.gains = {2.0};
    chain.feed(chain.shape.rrSec + 0.3);
    const double after = chain.filter.getProcessor(0)->getReferencePower();
    EXPECT_EQ(after, AdaptiveGaussian::referencePower(chain.averager, 0));
    EXPECT_NE(after, before);
}

}  // namespace

}  // namespace adaptive_gaussian_stream_filter_test
