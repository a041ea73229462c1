#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "SyntheticBeats.h"
#include "platform/Saturate.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/GeneratedSignal.h"
#include "signal/filters/AdaptiveGaussianFilter.h"
#include "signal/filters/ConvolutionFilter.h"
#include "signal/filters/ECGFilter.h"
#include "signal/filters/ECGFilterStages.h"
#include "signal/filters/SquareFitFilter.h"
#include "signal/wavelets/ECGWaveletTransform.h"

namespace filter_chain_parts_test {

namespace {

namespace sb = synthetic_beats;

constexpr int kRate = 1000;
constexpr int kBlock = 4096;  // a stored recording's block

// A filter as a generated signal used every filter before it filtered parts
// of blocks: the three whole blocks in, the whole block out (the defaults of
// TFilter), whatever the filter inside could do with less.
template <typename Out>
class WholeBlocks final : public TFilter<short, Out> {
public:
    explicit WholeBlocks(TFilter<short, Out>& inner) : inner_(inner) {}
    void filterBlocks(const short* current, Out* out, const short* previous, const short* next, int count) override
    {
        inner_.filterBlocks(current, out, previous, next, count);
    }
    void filterWindow(const TFilterWindow<short>& window, Out* out) override { inner_.filterWindow(window, out); }

private:
    TFilter<short, Out>& inner_;
};

// A centred FIR filter of 16-bit outputs in its direct form whatever its
// length: the sums of TConvolutionFilter's double outputs, truncated.
class PlainConvolution final : public TFilter<short, short> {
public:
    explicit PlainConvolution(std::span<const double> table)
        : sums_(table.data(), static_cast<int>(table.size()), static_cast<int>(table.size()) / 2)
    {
    }
    void filterBlocks(const short*, short*, const short*, const short*, int) override {}
    void filterWindow(const TFilterWindow<short>& window, short* out) override
    {
        std::vector<double> sums(static_cast<std::size_t>(window.getCount()));
        sums_.filterWindow(window, sums.data());
        for (std::size_t k = 0; k < sums.size(); ++k)
            out[k] = saturatingCast<short>(sums[k]);
    }

private:
    TConvolutionFilter<short, double> sums_;
};

// The display chain of TECGFilter with every stage on (50 Hz notch, adaptive
// Gaussian, baseline), each stage filtering whole blocks only, the long FIR
// stages in their direct form.
struct WholeBlockChain {
    WholeBlockChain(TSignal* source, TBeatList* beats)
        : notchStage(source, &notchWhole),
          reference(&notchStage, &fitWhole),
          adaptive(&reference, beats),
          smoothed(&notchStage, &adaptiveWhole),
          output(&smoothed, &baselineWhole)
    {
    }

    PlainConvolution notchWhole{ECGFilterStages::notch("50hz", kRate, ECGFilterStages::Chain::offLine)};
    TGeneratedSignal<short, short> notchStage;
    TSquareFitFilter<short, short> fit{kRate / 25 - 1};
    WholeBlocks<short> fitWhole{fit};
    TGeneratedSignal<short, short> reference;
    TAdaptiveGaussianFilter<short, short> adaptive;
    WholeBlocks<short> adaptiveWhole{adaptive};
    TGeneratedSignal<short, short> smoothed;
    PlainConvolution baselineWhole{ECGFilterStages::baseline(kRate)};
    TGeneratedSignal<short, short> output;
};

// A 1000-Hz recording with regular beats throughout: a strong lead the
// adaptive filter smooths and a lead of noise alone it copies.
struct Recording {
    explicit Recording(int samples) : signal(kBlock, (samples / kBlock + 1) * kBlock, 2, kRate), beats(&signal, 1000)
    {
        shape.noise = 30;
        for (int k = 0; (k + 1) * shape.rrSec * kRate <= samples; ++k)
            beats.addBeat(sb::beat(&signal, k * shape.rrSec, shape.rrSec, k != 9));
    }
    void append(int samples) { sb::append(signal, shape, {1.0, 0.0}, samples); }

    sb::Shape shape;
    TBufferedSignal<short> signal;
    TBufferedBeatList beats;
};

std::unique_ptr<TECGFilter> displayChain(Recording& recording)
{
    auto chain = std::make_unique<TECGFilter>(&recording.signal, &recording.beats);
    chain->setLineNotchOptions("50hz");
    chain->setLowPassOptions("AdaptiveGaussian");
    chain->configure(true, true, true);
    return chain;
}

std::vector<double> readAll(TSignal& signal, int channel)
{
    std::vector<double> out(static_cast<std::size_t>(signal.getSampleCount()));
    signal.getSamples(channel, 0, signal.getSampleCount(), out.data());
    return out;
}

// The samples start … start + count − 1 of a whole series, 0 outside it.
std::vector<double> spanOf(const std::vector<double>& whole, int start, int count)
{
    std::vector<double> out(static_cast<std::size_t>(count), 0.0);
    for (int k = 0; k < count; ++k)
        if (start + k >= 0 && start + k < static_cast<int>(whole.size()))
            out[static_cast<std::size_t>(k)] = whole[static_cast<std::size_t>(start + k)];
    return out;
}

struct Span {
    int start;
    int count;
};

// Spans over a signal of count samples: its first and last samples, each
// block edge, and random spans up to two and a half blocks long, some
// reaching past either end.
std::vector<Span> spansOver(int count, unsigned seed)
{
    std::vector<Span> spans = {{0, 100}, {count - 100, 150}, {-50, 60}};
    for (int edge = kBlock; edge < count; edge += kBlock)
        spans.push_back({edge - 1, 2});
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> start(-300, count + 300);
    std::uniform_int_distribution<int> length(1, 5 * kBlock / 2);
    for (int i = 0; i < 12; ++i)
        spans.push_back({start(random), length(random)});
    return spans;
}

// Reads each span of a fresh signal, in turn, against the whole-block values.
void expectSpansRead(TSignal& signal, const std::vector<std::vector<double>>& expected, const std::vector<Span>& spans)
{
    for (const Span& span : spans)
        for (int channel = 0; channel < signal.getChannelCount(); ++channel) {
            std::vector<double> out(static_cast<std::size_t>(span.count));
            signal.getSamples(channel, span.start, span.count, out.data());
            ASSERT_EQ(out, spanOf(expected[static_cast<std::size_t>(channel)], span.start, span.count))
                << "channel " << channel << " from " << span.start << " for " << span.count;
        }
}

TEST(FilterChainPartsTest, TheDisplayChainReadsByBlocksOrSpansAsItsStagesFilteringWholeBlocks)
{
    Recording recording(7 * kBlock + 1234);
    recording.append(7 * kBlock + 1234);
    WholeBlockChain whole(&recording.signal, &recording.beats);
    const std::vector<std::vector<double>> expected = {readAll(whole.output, 0), readAll(whole.output, 1)};
    const int count = recording.signal.getSampleCount();

    std::vector<Span> ascending;
    std::vector<Span> descending;
    for (int block = 0; block * kBlock < count; ++block) {
        ascending.push_back({block * kBlock, kBlock});
        descending.insert(descending.begin(), {block * kBlock, kBlock});
    }
    for (const auto& spans : {ascending, descending, spansOver(count, 3), spansOver(count, 4)}) {
        const auto chain = displayChain(recording);
        expectSpansRead(*chain->getOutputSignal(), expected, spans);
    }
}

TEST(FilterChainPartsTest, TheDisplayChainOfAGrowingRecordingReadsAsAFreshWholeBlockChainAtEachLength)
{
    Recording recording(6 * kBlock);
    recording.append(13 * kRate);  // the adaptive filter measures its reference power on the first 10 s
    const auto chain = displayChain(recording);
    for (unsigned step = 0; recording.signal.getSampleCount() < 6 * kBlock; ++step) {
        recording.append(3001);
        SCOPED_TRACE(recording.signal.getSampleCount());
        WholeBlockChain whole(&recording.signal, &recording.beats);
        const int count = recording.signal.getSampleCount();
        const std::vector<std::vector<double>> expected = {readAll(whole.output, 0), readAll(whole.output, 1)};
        std::vector<Span> spans = {{count - 2 * kBlock, 2 * kBlock + 10}};
        std::mt19937 random(step);
        spans.push_back({std::uniform_int_distribution<int>(0, count)(random), kBlock});
        expectSpansRead(*chain->getOutputSignal(), expected, spans);
    }
}

TEST(FilterChainPartsTest, WaveletScalesOverTheDisplayChainReadAsOverWholeBlocks)
{
    Recording recording(5 * kBlock + 77);
    recording.append(5 * kBlock + 77);
    WholeBlockChain whole(&recording.signal, &recording.beats);
    const auto chain = displayChain(recording);
    TECGWaveletTransform<short> expectedScales(&whole.output);
    TECGWaveletTransform<short> scales(chain->getOutputSignal());
    const int count = recording.signal.getSampleCount();
    for (int scale = 0; scale < WaveletFilters::kScaleCount; ++scale) {
        SCOPED_TRACE(scale);
        TSignal& expectedScale = *expectedScales.getScale(scale);
        const std::vector<std::vector<double>> expected = {readAll(expectedScale, 0), readAll(expectedScale, 1)};
        expectSpansRead(*scales.getScale(scale), expected, spansOver(count, 10 + static_cast<unsigned>(scale)));
    }
}

}  // namespace

}  // namespace filter_chain_parts_test
