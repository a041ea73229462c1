#include "signal/filters/ECGStreamFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "FilterReference.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "platform/Exception.h"
#include "signal/CountingRing.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/filters/AdaptiveGaussianStreamFilter.h"
#include "signal/filters/ECGFilter.h"
#include "support/TraceInTempFolder.h"

namespace ecg_stream_filter_test {

namespace {

constexpr int kBlock = 4096;  // the display signal's block

struct Live {
    Live(int rateHz, int channels = 2)
        : source(kBlock, 20 * kBlock, channels, rateHz), beats(&source, 1000), averager(&source, &beats, 20.0)
    {
    }

    TBufferedSignal<short> source;
    TBufferedBeatList beats;
    TBeatAverager averager;
};

int lengthOf(const TStreamFilter* filter)
{
    const auto* convolution = dynamic_cast<const TConvolutionStreamFilter<short, short>*>(filter);
    return convolution != nullptr ? convolution->getLength() : 0;
}

struct ChainCase {
    int rateHz;
    const char* notchType;
    const char* lowPassType;
    int notch, lowPass, baseline;
};

TEST(ECGStreamFilterTest, StagesTakeTheOnLineTablesOfTheirSettingAndRate)
{
    const ChainCase cases[] = {
        {250, "50hz", "25hz", 109, 62, 382},   {250, "60hz", "other", 109, 62, 382},
        {500, "50hz", "25hz", 403, 19, 679},   {500, "60hz", "40hz", 405, 12, 679},
        {800, "50hz", "25hz", 295, 21, 1103},  {800, "60hz", "other", 297, 21, 1103},
        {1000, "50hz", "25hz", 391, 34, 1355}, {1000, "60hz", "40hz", 391, 22, 1355},
        {1000, "none", "40hz", 0, 22, 1355},   {500, "50hz", "other", 403, 0, 679},
        {360, "50hz", "40hz", 0, 0, 0},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rateHz) + " " + c.notchType + " " + c.lowPassType);
        Live live(c.rateHz);
        TECGStreamFilter chain(&live.source, &live.beats, &live.averager);
        chain.setLineNotchOptions(c.notchType);
        chain.setLowPassOptions(c.lowPassType);
        EXPECT_NO_THROW(chain.configure(true, true, true));
        EXPECT_EQ(lengthOf(chain.getNotchFilter()), c.notch);
        EXPECT_EQ(lengthOf(chain.getLowPassFilter()), c.lowPass);
        EXPECT_EQ(lengthOf(chain.getBaselineFilter()), c.baseline);
        EXPECT_EQ(chain.getOutputSignal() == &live.source, c.notch + c.lowPass + c.baseline == 0);
    }
    // The stages a chain leaves out for want of a table are traced.
    const std::string traced = TraceInTempFolder::tracedText();
    EXPECT_NE(traced.find("TECGStreamFilter::configure : no low-pass table for \"other\" at 500 Hz, stage skipped"),
              std::string::npos);
    EXPECT_NE(traced.find("TECGStreamFilter::configure : no baseline table at 360 Hz, stage skipped"),
              std::string::npos);
}

TEST(ECGStreamFilterTest, OutputSignalsAreRingsOfTheSourcesShape)
{
    Live live(500, 3);
    live.source.setRange(-2048, 2047);
    live.source.getChannel(1)->setName("V1");
    TECGStreamFilter chain(&live.source, &live.beats, &live.averager);
    EXPECT_EQ(chain.getOutputSignal(), &live.source);
    chain.configure(false, false, true);
    TSignal* output = chain.getOutputSignal();
    ASSERT_NE(output, &live.source);
    EXPECT_EQ(output->getBlockSize(), kBlock);
    EXPECT_EQ(output->getChannelCount(), 3);
    EXPECT_EQ(output->getSampleRate(), 500);
    EXPECT_EQ(output->getMinValue(), -2048);
    EXPECT_EQ(output->getMaxValue(), 2047);
    EXPECT_STREQ(output->getChannel(1)->getName(), "V1");
    chain.clear();
    EXPECT_EQ(chain.getOutputSignal(), &live.source);
    EXPECT_EQ(chain.getBaselineFilter(), nullptr);
}

TEST(ECGStreamFilterTest, AdaptiveGaussianIsTheStreamFilterAndRefusesOtherRatesAtItsFirstProcess)
{
    Live live(1000);
    TECGStreamFilter chain(&live.source, &live.beats, &live.averager);
    chain.setLowPassOptions("AdaptiveGaussian");
    chain.configure(false, true, false);
    using Adaptive = TAdaptiveGaussianStreamFilter<short, short>;
    EXPECT_NE(dynamic_cast<Adaptive*>(chain.getLowPassFilter()), nullptr);
    std::mt19937 random(3);
    appendRandom(live.source, 100, random);
    try {
        chain.process();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  "TAdaptiveGaussianStreamFilter : unsupported input signal sampling rate (should be "
                  "500 hz)");
    }
}

TEST(ECGStreamFilterTest, OverALongerSourceTheAdaptiveStageStartsTheDisplaySpanBeforeItsEnd)
{
    Live live(500);
    std::mt19937 random(3);
    appendRandom(live.source, 6000, random);
    TECGStreamFilter chain(&live.source, &live.beats, &live.averager);
    chain.setLowPassOptions("AdaptiveGaussian");
    chain.configure(false, true, false);
    // 12 s held, a 5-s span: sample 3500, and output n stays input n.
    EXPECT_EQ(chain.getLowPassFilter()->getPosition(), 3500);
    EXPECT_EQ(chain.getOutputSignal()->getSampleCount(), 3500);
    // A convolution stage starts there too and catches up at once.
    chain.configure(false, false, true);
    EXPECT_EQ(chain.getBaselineFilter()->getPosition(), 6000 - 339);
}

// The live display signal's rate; its ring holds 20 blocks.
constexpr int kDisplayRateHz = 500;

// A minute of lead V5 of a generator recording at the display rate, with all
// the display stages take out: 50 Hz mains, respiratory wander and muscle
// noise. At 60 bpm it holds whole beats and wander cycles, so played again
// and again it stands for a long test.
std::vector<short> generatorMinute()
{
    ecgsynth::SynthOptions options;
    options.seed = 41;
    options.sampleRateHz = kDisplayRateHz;
    options.course = ecgsynth::RateCourse::constant(60, 60);
    options.mains = {50, 200};
    options.wander = {0.25, 300};
    options.muscle = {30, 0};
    const ecgsynth::SyntheticEcg ecg = ecgsynth::EcgSynthesizer::synthesize(options);
    std::vector<short> lead;
    for (std::int64_t n = 0; n < ecg.sampleCount; ++n)
        lead.push_back(ecg.lead(n, ecgsynth::Lead::V5));
    return lead;
}

// Plays the minute on into source up to sample `until`, in blocks of
// `block`, running every chain after each append as the display path does.
void play(CountingRing& source, const std::vector<short>& minute, int until, int block,
          std::initializer_list<TECGStreamFilter*> chains)
{
    const auto length = static_cast<int>(minute.size());
    std::vector<short> run;
    while (source.getSampleCount() < until) {
        const int first = source.getSampleCount();
        const int count = std::min(block, until - first);
        run.resize(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
            run[static_cast<std::size_t>(k)] = minute[static_cast<std::size_t>((first + k) % length)];
        const short* table[] = {run.data()};
        source.appendChannelData(table, count);
        for (TECGStreamFilter* chain : chains)
            chain->process();
    }
}

// Samples from `first` to the end read the same in both signals.
void expectSameFrom(TSignal& output, TSignal& expected, int first)
{
    ASSERT_EQ(output.getSampleCount(), expected.getSampleCount());
    ASSERT_LT(first, output.getSampleCount());
    for (int n = first; n < output.getSampleCount(); ++n)
        ASSERT_EQ(output.getSample(0, n), expected.getSample(0, n)) << "sample " << n;
}

// 20 min into a test the display filters are switched on one after another,
// each switch rebuilding the chain. The new stages filter only the display
// span, not the whole test, and show there what the same stages run from the
// start of the test show: at once, from where the stages ahead of them have
// filtered what they read, and over the whole span once the display has
// moved on by that much through ordinary appends.
TEST(ECGStreamFilterTest, StagesSwitchedOnMidTestShowTheSpanOfTheChainRunFromTheStart)
{
    constexpr int kRateHz = kDisplayRateHz;
    constexpr int kSpan = 5 * kRateHz;
    const std::vector<short> minute = generatorMinute();
    CountingRing source(1, kDisplayRateHz, 20);
    TBufferedBeatList beats(&source, 10);
    TBeatAverager averager(&source, &beats, 20.0);
    TECGStreamFilter fromStart(&source, &beats, &averager);
    fromStart.configure(true, true, true);
    TECGStreamFilter switched(&source, &beats, &averager);

    struct Switch {
        const char* stage;
        bool notch, lowPass, baseline;
        TSignal* expected;
        // Samples into the span before the new last stage reads only what
        // the rebuilt stages ahead of it have filtered.
        int settling;
    };
    const Switch switches[] = {
        {"notch", true, false, false, fromStart.getNotchFilter()->getOutput(), 0},
        {"low-pass", true, true, false, fromStart.getLowPassFilter()->getOutput(), 5},
        {"baseline", true, true, true, fromStart.getOutputSignal(), 5 + 339},
    };
    int at = 20 * 60 * kRateHz;
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.stage);
        play(source, minute, at, 1000, {&fromStart, &switched});
        source.samplesRead = 0;
        switched.configure(s.notch, s.lowPass, s.baseline);
        // The span and the notch's reach, read in runs that overlap by its
        // length: well under two spans, where the test so far is 240.
        EXPECT_LE(source.samplesRead, 2 * kSpan);
        expectSameFrom(*switched.getOutputSignal(), *s.expected, at - kSpan + s.settling);

        // Two seconds on, in the display path's smallest blocks.
        play(source, minute, at + 2 * kRateHz, 33, {&fromStart, &switched});
        TSignal& output = *switched.getOutputSignal();
        expectSameFrom(output, *s.expected, output.getSampleCount() - kSpan);
        at += 10 * kRateHz;
    }
}

// The on-line stages filter runs of new samples side by side; fed block by
// block they must give, sample for sample, what the off-line chain with the
// same tables gives (which its own test holds to the plain sums). A chain
// built over a source that already holds samples starts the display span
// before its end, so there the comparison starts where every stage reads
// only samples it filtered itself.
TEST(ECGStreamFilterTest, FedBlockByBlockTheChainGivesTheOffLineChainsValues)
{
    for (int heldBefore : {0, 6000}) {
        SCOPED_TRACE(heldBefore);
        Live live(500);
        std::mt19937 random(9);
        appendRandom(live.source, heldBefore, random);
        TECGStreamFilter chain(&live.source, &live.beats, &live.averager);
        chain.configure(true, true, true);
        for (int block : {33, 1, 50, 400, 2048, 33, 7, 1000, 4096, 33})
            for (int k = 0; k < 3; ++k) {
                appendRandom(live.source, block, random);
                chain.process();
            }
        const int count = live.source.getSampleCount();
        TSignal* output = chain.getOutputSignal();
        // Every stage waits for half its length: 201 + 6 + 339 samples.
        ASSERT_EQ(output->getSampleCount(), count - 546);

        TBufferedSignal<short> stored(kBlock, (count / kBlock + 1) * kBlock, 2, 500);
        std::vector<std::vector<short>> leads(2);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < count; ++n)
                leads[static_cast<std::size_t>(c)].push_back(static_cast<short>(live.source.getSample(c, n)));
        const short* table[] = {leads[0].data(), leads[1].data()};
        stored.appendChannelData(table, count);
        TECGFilter offLine(&stored, nullptr);
        offLine.configure(true, true, true);
        TSignal* expected = offLine.getOutputSignal();
        const int first = heldBefore == 0 ? 0 : heldBefore + 1094;
        for (int c = 0; c < 2; ++c)
            for (int n = first; n < output->getSampleCount(); ++n)
                ASSERT_EQ(output->getSample(c, n), expected->getSample(c, n)) << c << " " << n;
    }
}

}  // namespace

}  // namespace ecg_stream_filter_test
