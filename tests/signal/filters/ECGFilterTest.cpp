/*
 * Runs TECGFilter over random recordings and checks which stages it builds, what happens when a
 * rate or setting has no table, and that its output equals sums computed directly. A test makes a
 * Recording, puts a chain on its signal and beats, sets the notch and low-pass types, then calls
 * configure with one flag each for notch, low-pass and baseline, in that order. Stages are
 * recognised by comparing their taps with the tables of ECGFilterCoefficients. An unfiltered
 * output is recognised by address: with no stage in place the chain returns the source signal
 * itself.
 */
#include "signal/filters/ECGFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FilterReference.h"
#include "SyntheticBeats.h"
#include "platform/Exception.h"
#include "platform/Saturate.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/filters/AdaptiveGaussianFilter.h"
#include "signal/filters/ECGFilterCoefficients.h"
#include "support/TraceInTempFolder.h"

namespace ecg_filter_test {

namespace {

constexpr int kBlock = 4096;  // a stored recording's block

// The capacity is rounded up to whole blocks with at least one sample to spare: 20 s at 500 Hz are
// 10000 samples, 10000 / 4096 = 2, plus 1 gives 3 blocks or 12288 samples.
struct Recording {
    Recording(int rateHz, int seconds, int channels = 2)
        : signal(kBlock, (seconds * rateHz / kBlock + 1) * kBlock, channels, rateHz), beats(&signal, 1000)
    {
        // A fixed seed, so every run filters the same samples and a failure can be repeated.
        std::mt19937 random(5);
        appendRandom(signal, seconds * rateHz, random);
    }

    // Must stay declared before beats, which is constructed with this signal's address; members
    // are built in declaration order and destroyed in reverse.
    TBufferedSignal<short> signal;
    TBufferedBeatList beats;
};

// Names the table a stage was built from: "" for no stage, "?" when none of the listed tables
// fits. A match needs equal length, identical taps and a delay of half the length, rounded down.
std::string tableLabelOf(const TConvolutionFilter<short, short>* filter)
{
    if (filter == nullptr) return "";
    for (const char* label : {"N50-250", "N50-500",   "N50-800",   "N50-1000L", "N50-1000S", "N60-250", "N60-500",
                              "N60-800", "N60-1000L", "N60-1000S", "LP62",      "LP19",      "LP12",    "LP21",
                              "LP34",    "LP22",      "B382",      "B679",      "B1103",     "B1355"}) {
        const auto table = ECGFilterCoefficients::table(label);
        // The length is compared first so that std::equal, which takes its count from the table,
        // cannot read past the filter's own coefficients.
        if (static_cast<int>(table.size()) == filter->getLength() &&
            std::equal(table.begin(), table.end(), filter->getCoefficients()) &&
            filter->getDelay() == filter->getLength() / 2)
            return label;
    }
    return "?";
}

// Two settings and a rate, then the label expected for each stage; "" means the stage must be
// absent.
struct ChainCase {
    int rateHz;
    const char* notchType;
    const char* lowPassType;
    const char* notch;
    const char* lowPass;
    const char* baseline;
};

TEST(ECGFilterTest, StagesTakeTheTablesOfTheirSettingAndRate)
{
    // At 250 Hz the rows get LP62 whatever the low-pass type, even "other", while at 800 Hz
    // "other" gives no stage. Only at 1000 Hz do "25hz" and "40hz" lead to different tables. In
    // the last row "50Hz" with a capital H is not taken as "50hz".
    const ChainCase cases[] = {
        {250, "50hz", "25hz", "N50-250", "LP62", "B382"},
        {250, "60hz", "40hz", "N60-250", "LP62", "B382"},
        {250, "50hz", "other", "N50-250", "LP62", "B382"},
        {500, "50hz", "25hz", "N50-500", "LP12", "B679"},
        {500, "60hz", "40hz", "N60-500", "LP12", "B679"},
        {800, "50hz", "25hz", "N50-800", "LP21", "B1103"},
        {800, "60hz", "40hz", "N60-800", "LP21", "B1103"},
        {800, "50hz", "other", "N50-800", "", "B1103"},
        {1000, "50hz", "25hz", "N50-1000L", "LP34", "B1355"},
        {1000, "60hz", "40hz", "N60-1000L", "LP22", "B1355"},
        {1000, "", "40hz", "", "LP22", "B1355"},
        {500, "50Hz", "", "", "", "B679"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rateHz) + " " + c.notchType + " " + c.lowPassType);
        // One second is enough, because only the taps are compared and no sample is read.
        Recording recording(c.rateHz, 1);
        TECGFilter chain(&recording.signal, &recording.beats);
        chain.setLineNotchOptions(c.notchType);
        chain.setLowPassOptions(c.lowPassType);
        chain.configure(true, true, true);
        EXPECT_EQ(tableLabelOf(chain.getNotchFilter()), c.notch);
        // A null low-pass stage stays null through the cast and reads as "", but so would a stage
        // of another filter class.
        EXPECT_EQ(tableLabelOf(dynamic_cast<TConvolutionFilter<short, short>*>(chain.getLowPassFilter())), c.lowPass);
        EXPECT_EQ(tableLabelOf(chain.getBaselineFilter()), c.baseline);
        EXPECT_NE(chain.getOutputSignal(), &recording.signal);
    }
}

TEST(ECGFilterTest, WithEveryStageOffTheOutputIsTheSource)
{
    Recording recording(500, 1);
    TECGFilter chain(&recording.signal, &recording.beats);
    EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
    EXPECT_EQ(chain.getLineNotchType(), "50hz");
    EXPECT_EQ(chain.getLowPassType(), "40hz");
    EXPECT_EQ(chain.getDisplayScale(), 5.0);
    chain.configure(true, true, true);
    // Configuring again replaces the earlier stages instead of adding to them, so turning all
    // three off leads back to the source.
    chain.configure(false, false, false);
    EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
    EXPECT_EQ(chain.getNotchFilter(), nullptr);
    chain.configure(true, false, true);
    chain.clear();
    EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
    EXPECT_EQ(chain.getBaselineFilter(), nullptr);
}

TEST(ECGFilterTest, UnsupportedRatesThrowTheirTexts)
{
    {
        Recording recording(360, 1);
        TECGFilter chain(&recording.signal, &recording.beats);
        try {
            chain.configure(true, false, false);
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Error: Frecuencia de muestreo no soportada");
        }
        // A refused configure leaves no stage behind; the chain goes on serving the source.
        EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
        // Another notch type adds no stage, so nothing is refused.
        chain.setLineNotchOptions("off");
        EXPECT_NO_THROW(chain.configure(true, false, false));
        EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
    }
    for (int rateHz : {500, 800}) {
        Recording recording(rateHz, 1);
        TECGFilter chain(&recording.signal, &recording.beats);
        chain.setLowPassOptions("AdaptiveGaussian");
        try {
            // At both rates the notch has a table, so the refusal comes from the low-pass. The
            // output must still be the source, not a chain with just the notch in it.
            chain.configure(true, true, true);
            FAIL() << rateHz;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(),
                      "TAdaptiveGaussianFilter : unsupported input signal sampling rate (should be 250 or 1000 hz)");
        }
        EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
    }
}

TEST(ECGFilterTest, AStageWithoutATableIsLeftOutAndTraced)
{
    {
        Recording recording(500, 2);
        TECGFilter chain(&recording.signal, &recording.beats);
        // Unlike the notch, whose missing table throws, a low-pass or baseline stage without a
        // table is skipped with a trace line, and configure returns normally.
        chain.setLowPassOptions("30hz");
        chain.configure(false, true, false);
        // The ECG itself, not a flat line.
        EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
        EXPECT_EQ(chain.getLowPassFilter(), nullptr);
        EXPECT_NE(TraceInTempFolder::tracedText().find(
                      "TECGFilter::configure : no low-pass table for \"30hz\" at 500 Hz, stage skipped"),
                  std::string::npos);
    }
    {
        Recording recording(360, 2);
        TECGFilter chain(&recording.signal, &recording.beats);
        chain.configure(false, true, true);
        EXPECT_EQ(chain.getOutputSignal(), &recording.signal);
        const std::string traced = TraceInTempFolder::tracedText();
        EXPECT_NE(traced.find("TECGFilter::configure : no low-pass table for \"40hz\" at 360 Hz, stage skipped"),
                  std::string::npos);
        EXPECT_NE(traced.find("TECGFilter::configure : no baseline table at 360 Hz, stage skipped"), std::string::npos);
    }
    {
        // The stages that have tables stay: the baseline over the skipped low-pass.
        Recording recording(800, 2);
        TECGFilter chain(&recording.signal, &recording.beats);
        chain.setLowPassOptions("25Hz");
        chain.configure(false, true, true);
        ASSERT_NE(chain.getBaselineFilter(), nullptr);
        EXPECT_EQ(chain.getLowPassFilter(), nullptr);
        TSignal* output = chain.getOutputSignal();
        ASSERT_NE(output, &recording.signal);
        // The baseline table at 800 Hz has 1103 taps, so the centred delay passed to the reference
        // below is 1103 / 2 = 551.
        const std::vector<double> b(chain.getBaselineFilter()->getCoefficients(),
                                    chain.getBaselineFilter()->getCoefficients() + 1103);
        // Of the 1600 samples, 0 and 1599 let the taps run past the ends of the signal; at 700
        // they cover 149 to 1251 and fit entirely.
        for (int n : {0, 700, 1599})
            EXPECT_EQ(output->getSample(0, n),
                      saturatingCast<short>(directConvolution(recording.signal, 0, b, 551, n)));
    }
}

TEST(ECGFilterTest, AdaptiveGaussianBuildsTheSquareFitReferenceAndTheAdaptiveFilter)
{
    for (int rateHz : {250, 1000}) {
        Recording recording(rateHz, 12, 1);
        TECGFilter chain(&recording.signal, &recording.beats);
        chain.setLowPassOptions("AdaptiveGaussian");
        chain.configure(false, true, false);
        // The cast checks the concrete class; a plain convolution stage here would give null.
        auto* adaptive = dynamic_cast<TAdaptiveGaussianFilter<short, short>*>(chain.getLowPassFilter());
        ASSERT_NE(adaptive, nullptr);
        EXPECT_EQ(adaptive->getRate(), rateHz);
        // No beats: every lead is copied.
        TSignal* output = chain.getOutputSignal();
        ASSERT_NE(output, &recording.signal);
        // The output is a different signal object with the same samples; a stride of 97 keeps the
        // check short while still reaching over the whole recording.
        for (int n = 0; n < recording.signal.getSampleCount(); n += 97)
            ASSERT_EQ(output->getSample(0, n), recording.signal.getSample(0, n)) << n;
    }
}

TEST(ECGFilterTest, AddFirStageAddsOneCentredStageOverTheOutput)
{
    Recording recording(500, 1);
    TECGFilter chain(&recording.signal, &recording.beats);
    const std::vector<double> taps = {0.25, 0.5, 0.25};
    // A length of zero or null taps adds nothing and returns the current output, still the source
    // here.
    EXPECT_EQ(chain.addFirStage(0, taps.data()), &recording.signal);
    EXPECT_EQ(chain.addFirStage(3, nullptr), &recording.signal);
    TSignal* stage = chain.addFirStage(3, taps.data());
    ASSERT_NE(stage, &recording.signal);
    // The added stage is the one getNotchFilter returns, with delay 3 / 2 = 1, so each output is
    // centred on its input sample.
    ASSERT_NE(chain.getNotchFilter(), nullptr);
    EXPECT_EQ(chain.getNotchFilter()->getDelay(), 1);
    for (int n : {0, 1, 250, 499})
        EXPECT_EQ(stage->getSample(1, n), saturatingCast<short>(directConvolution(recording.signal, 1, taps, 1, n)));
    chain.setDisplayScale(10.0);
    EXPECT_EQ(chain.getDisplayScale(), 10.0);
}

// The generated stages gather their input into runs and convolve several
// outputs side by side; each output must still be the plain sum, tap by tap
// in ascending order, of what the previous stage serves.
TEST(ECGFilterTest, TheChainGivesThePlainStageByStageSumsBitForBit)
{
    for (int rateHz : {500, 1000}) {
        SCOPED_TRACE(rateHz);
        // 20 s give 10000 or 20000 samples, which span 3 or 5 blocks of 4096, so the stages also
        // have to gather taps across block borders.
        Recording recording(rateHz, 20);
        TECGFilter chain(&recording.signal, &recording.beats);
        chain.configure(true, true, true);
        const int count = recording.signal.getSampleCount();
        TSignal* stageInput = &recording.signal;
        std::vector<std::unique_ptr<TBufferedSignal<short>>> stages;
        // The order matters: notch, low-pass, baseline. Each stage rounds its output to short
        // before the next reads it, so another order or one combined filter would give different
        // samples.
        for (const TConvolutionFilter<short, short>* filter :
             {chain.getNotchFilter(), dynamic_cast<TConvolutionFilter<short, short>*>(chain.getLowPassFilter()),
              chain.getBaselineFilter()}) {
            ASSERT_NE(filter, nullptr);
            const std::vector<double> c(filter->getCoefficients(), filter->getCoefficients() + filter->getLength());
            auto stage = std::make_unique<TBufferedSignal<short>>(kBlock, (count / kBlock + 1) * kBlock, 2, rateHz);
            std::vector<std::vector<short>> runs(2, std::vector<short>(static_cast<std::size_t>(count)));
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < count; ++n)
                    runs[static_cast<std::size_t>(ch)][static_cast<std::size_t>(n)] =
                        saturatingCast<short>(directConvolution(*stageInput, ch, c, filter->getDelay(), n));
            const short* table[] = {runs[0].data(), runs[1].data()};
            stage->appendChannelData(table, count);
            // stageInput points at the buffer itself, not into the vector, so it stays valid when
            // stages grows and moves its unique_ptrs; the vector keeps every buffer alive until
            // the comparison is done.
            stageInput = stage.get();
            stages.push_back(std::move(stage));
        }
        TSignal* output = chain.getOutputSignal();
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < count; ++n)
                ASSERT_EQ(output->getSample(ch, n), stageInput->getSample(ch, n)) << ch << " " << n;
    }
}

}  // namespace

}  // namespace ecg_filter_test
