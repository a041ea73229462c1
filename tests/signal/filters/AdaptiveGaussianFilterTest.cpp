#include "signal/filters/AdaptiveGaussianFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "AdaptiveGaussianReference.h"
#include "SyntheticBeats.h"
#include "platform/Exception.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/GeneratedSignal.h"
#include "signal/filters/AdaptiveGaussian.h"
#include "signal/filters/SquareFitFilter.h"

namespace adaptive_gaussian_filter_test {

namespace {

using Filter = TAdaptiveGaussianFilter<short, short>;
namespace sb = synthetic_beats;

// A stored recording with regular beats from beatsFromSec on (one of them
// discarded), in blocks small enough that the warm-up and the kernels cross
// block edges, and the off-line chain's two stages over it.
struct Stored {
    Stored(int rateHz, double seconds, std::vector<double> leadGains, double beatsFromSec = 0.0)
        : block(rateHz == 250 ? 512 : 1024),
          signal(block, (static_cast<int>(seconds * rateHz) / block + 1) * block, static_cast<int>(leadGains.size()),
                 rateHz),
          beats(&signal, 1000)
    {
        shape.noise = 15;
        sb::append(signal, shape, leadGains, static_cast<int>(seconds * rateHz));
        for (int k = static_cast<int>(std::ceil(beatsFromSec / shape.rrSec)); (k + 1) * shape.rrSec <= seconds; ++k)
            beats.addBeat(sb::beat(&signal, k * shape.rrSec, shape.rrSec, k != 17));
        fit = std::make_unique<TSquareFitFilter<short, short>>(rateHz / 25 - 1);
        reference = std::make_unique<TGeneratedSignal<short, short>>(&signal, fit.get());
        filter = std::make_unique<Filter>(reference.get(), &beats);
        output = std::make_unique<TGeneratedSignal<short, short>>(&signal, filter.get());
    }

    int block;
    sb::Shape shape;
    TBufferedSignal<short> signal;
    TBufferedBeatList beats;
    std::unique_ptr<TSquareFitFilter<short, short>> fit;
    std::unique_ptr<TGeneratedSignal<short, short>> reference;
    std::unique_ptr<Filter> filter;
    std::unique_ptr<TGeneratedSignal<short, short>> output;
};

// The smoothing of every block by the formulas: the window of block b reads
// the signal from one block before it to one after it (0 beyond them and
// beyond the signal), the reference likewise, the warm-up q = rate / 4
// samples before the block with a fresh variance low-pass.
std::vector<short> expectedChannel(Stored& s, int channel)
{
    namespace ar = adaptive_reference;
    const int rateHz = s.signal.getSampleRate();
    const int count = s.signal.getSampleCount();
    const int n = s.block;
    std::vector<double> x(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        x[static_cast<std::size_t>(i)] = s.signal.getSample(channel, i);
    const auto windowOf = [&](const std::vector<double>& values, int base) {
        return [&values, base, n, count](int k) {
            const int p = base + k;
            return k >= -n && k < 2 * n && p >= 0 && p < count ? values[static_cast<std::size_t>(p)] : 0.0;
        };
    };
    const int fitLength = rateHz / 25 - 1;
    std::vector<double> r(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p)
        r[static_cast<std::size_t>(p)] = ar::squareFit(windowOf(x, p / n * n), p % n, fitLength);

    const double power = s.filter->getReferencePower(channel);
    const int q = rateHz / 4;
    const int length = rateHz / 10;
    std::vector<short> out(static_cast<std::size_t>(count));
    std::vector<int> marks(static_cast<std::size_t>(q + n));
    for (int base = 0; base < count; base += n) {
        const auto w = windowOf(x, base);
        const auto ref = windowOf(r, base);
        const int blockCount = std::min(n, count - base);
        if (power < 433) {
            for (int k = 0; k < blockCount; ++k)
                out[static_cast<std::size_t>(base + k)] = static_cast<short>(w(k));
            continue;
        }
        s.filter->markQrsSamples(channel, base - q, n + q, marks.data());
        ar::LowPass lowPass = ar::LowPass::forRate(rateHz);
        for (int k = -q; k < n; ++k) {
            double v = 0;
            for (int i = 0; i <= length; ++i) {
                const double d = w(k + i - length / 2) - ref(k + i - length / 2);
                v += d * d;
            }
            v /= length - 1;
            if (marks[static_cast<std::size_t>(k + q)] != 0) v /= 36;
            const double sv = lowPass.step(v);
            if (k >= 0 && k < blockCount)
                out[static_cast<std::size_t>(base + k)] = ar::smooth(w, k, sv, power, rateHz * 0.002);
        }
    }
    return out;
}

TEST(AdaptiveGaussianFilterTest, OnlyTwoHundredFiftyAndOneThousandHertzAreAccepted)
{
    for (int rateHz : {500, 800, 360}) {
        TBufferedSignal<short> signal(100, 1000, 1, rateHz);
        TBufferedBeatList beats(&signal, 10);
        try {
            Filter filter(&signal, &beats);
            FAIL() << rateHz;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(),
                      "TAdaptiveGaussianFilter : unsupported input signal sampling rate (should be 250 or 1000 hz)");
        }
    }
    for (int rateHz : {250, 1000}) {
        TBufferedSignal<short> signal(100, 1000, 1, rateHz);
        TBufferedBeatList beats(&signal, 10);
        Filter filter(&signal, &beats);
        EXPECT_EQ(filter.getRate(), rateHz);
        EXPECT_EQ(filter.getVarianceWindow(), rateHz / 10);
    }
}

TEST(AdaptiveGaussianFilterTest, QrsRegionsFollowTheWavesPresent)
{
    // Waves of lead 0 (0 = absent) and samples at 250 Hz that must fall
    // inside and outside; every edge lies half a sample from a sample.
    const struct {
        double fiducial, q, r, s;
        std::vector<int> inside, outside;
    } cases[] = {
        // Q − 0.05 … S + 0.04: 1.202 … 1.39
        {1.3, 1.252, 1.3, 1.35, {301, 330, 347}, {300, 348}},
        // R − 0.08 … R + 0.07 without Q and S: 1.222 … 1.372
        {1.3, 0, 1.302, 0, {306, 343}, {305, 344}},
        // Q − 0.05 … R + 0.07
        {1.3, 1.252, 1.302, 0, {301, 343}, {300, 344}},
        // R − 0.08 … S + 0.04
        {1.3, 0, 1.302, 1.35, {306, 347}, {305, 348}},
        // Without an R, a start or an end is missing: F ± 0.1 = 1.202 … 1.402
        {1.302, 1.252, 0, 0, {301, 350}, {300, 351}},
        {1.302, 0, 0, 1.35, {301, 350}, {300, 351}},
        {1.302, 0, 0, 0, {301, 350}, {300, 351}},
    };
    TBufferedSignal<short> signal(100, 1000, 1, 250);
    TBufferedBeatList beats(&signal, 10);
    Filter filter(&signal, &beats);
    for (const auto& c : cases) {
        TBeat beat(0, &signal);
        beat.setLeadValue(0, 0, c.fiducial);
        if (c.q > 0) beat.setLeadValue(0, 2, c.q);
        if (c.r > 0) beat.setLeadValue(0, 3, c.r);
        if (c.s > 0) beat.setLeadValue(0, 4, c.s);
        SCOPED_TRACE(std::to_string(c.q) + " " + std::to_string(c.r) + " " + std::to_string(c.s));
        for (int sample : c.inside)
            EXPECT_TRUE(filter.isInQrs(beat, sample, 0)) << sample;
        for (int sample : c.outside)
            EXPECT_FALSE(filter.isInQrs(beat, sample, 0)) << sample;
    }
}

TEST(AdaptiveGaussianFilterTest, MarksCoverTheQrsOfValidBeatsFromOneSecondBackOn)
{
    // Beats of 1 s from 1.0 s on; QRS regions R − 0.08 … R + 0.07 with R
    // 0.3 s (75 samples) into each beat, lead 1's waves 10 ms later.
    TBufferedSignal<short> signal(100, 2000, 2, 250);
    TBufferedBeatList beats(&signal, 10);
    for (int k = 1; k <= 5; ++k) {
        TBeat beat = sb::beat(&signal, k, 1.0, k != 3);
        for (int column : {0, 2, 3, 4})
            beat.setLeadValue(1, column, beat.getLeadValue(1, column) + 0.01);
        beats.addBeat(beat);
    }
    Filter filter(&signal, &beats);
    // Samples 310 … 809 (1.24 s … 3.236 s): beat 1 started before them,
    // beat 3 is discarded, beat 4 starts after them.
    const int first = 310;
    const int count = 500;
    for (int lead : {0, 1}) {
        std::vector<int> marks(count, 7);
        filter.markQrsSamples(lead, first, count, marks.data());
        for (int i = 0; i < count; ++i) {
            const int sample = first + i;
            // QRS of beat 1: 1.22 … 1.37 s, of beat 2: 2.22 … 2.37 s (lead 1: 10 ms later).
            const double t = static_cast<double>(sample) / 250 - (lead == 0 ? 0.0 : 0.01);
            bool inside = false;
            bool edge = false;
            for (double start : {1.22, 2.22}) {
                inside = inside || (t > start - 1e-9 && t < start + 0.15 + 1e-9);
                edge = edge || std::abs(t - start) < 1e-9 || std::abs(t - start - 0.15) < 1e-9;
            }
            if (edge) continue;
            ASSERT_EQ(marks[static_cast<std::size_t>(i)], inside ? 1 : 0) << lead << " " << sample;
        }
    }
}

// The filter starts its search for the beats of a span from the beat it
// found last; the marks must not depend on what was marked before. Each span
// of the sequence (the same again, the next and previous blocks, some beats
// back, far on, before the beats and past the last) is marked by the filter
// that marked all those before it and by a fresh one.
TEST(AdaptiveGaussianFilterTest, MarksDoNotDependOnTheSpansMarkedBefore)
{
    Stored s(250, 60, {1.0, 1.0}, 2.0);
    const int block = s.block;
    const int q = 250 / 4;
    for (const int first : {5 * block, 5 * block, 6 * block, 5 * block, 3 * block, 25 * block, 24 * block, 0, -block,
                            26 * block, 28 * block, 40 * block, 2 * block, 17 * block}) {
        SCOPED_TRACE(first);
        for (int lead : {0, 1}) {
            std::vector<int> marks(static_cast<std::size_t>(block + q), 7);
            s.filter->markQrsSamples(lead, first - q, block + q, marks.data());
            Filter fresh(s.reference.get(), &s.beats);
            std::vector<int> expected(marks.size(), 7);
            fresh.markQrsSamples(lead, first - q, block + q, expected.data());
            ASSERT_EQ(marks, expected) << lead;
        }
    }
}

TEST(AdaptiveGaussianFilterTest, SmoothsEveryBlockByTheFormulasAndCopiesWeakLeads)
{
    for (int rateHz : {250, 1000}) {
        SCOPED_TRACE(rateHz);
        Stored s(rateHz, 14, {1.0, 0.004});
        EXPECT_GE(s.filter->getReferencePower(0), 433);
        EXPECT_LT(s.filter->getReferencePower(1), 433);
        // The powers are those of the reference's average over the valid
        // beats of the first 10 s.
        TBeatAverager averager(s.reference.get(), &s.beats, 10.0);
        TBeat beat;
        for (bool more = s.beats.getFirstBeat(beat); more && beat.getTime() <= 10.0;
             more = s.beats.getNextBeat(beat.getId(), beat))
            if (beat.isValid()) averager.addBeat(beat);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(s.filter->getReferencePower(c), AdaptiveGaussian::referencePower(averager, c));

        for (int c = 0; c < 2; ++c) {
            const std::vector<short> expected = expectedChannel(s, c);
            int changed = 0;
            for (int i = 0; i < s.signal.getSampleCount(); ++i) {
                ASSERT_EQ(s.output->getSample(c, i), expected[static_cast<std::size_t>(i)]) << c << " " << i;
                if (expected[static_cast<std::size_t>(i)] != s.signal.getSample(c, i)) ++changed;
            }
            if (c == 0) {
                EXPECT_GT(changed, s.signal.getSampleCount() / 2);
            } else {
                EXPECT_EQ(changed, 0);
            }
        }
    }
}

TEST(AdaptiveGaussianFilterTest, WithoutBeatsInTheFirstTenSecondsEveryLeadIsCopied)
{
    Stored s(250, 20, {1.0, 1.0}, 10.5);
    ASSERT_GT(s.beats.getCount(), 5);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(s.filter->getReferencePower(c), 0.0);
        for (int i = 0; i < s.signal.getSampleCount(); ++i)
            ASSERT_EQ(s.output->getSample(c, i), s.signal.getSample(c, i)) << i;
    }
}

}  // namespace

}  // namespace adaptive_gaussian_filter_test
