// The display filters on a synthetic recording with ST depression (150 uV in
// II, V4-V6 and CM5), 50 Hz mains and 0.25 Hz respiratory baseline wander
// (up to 0.3 mV per electrode), against the generator's truth: the filtered
// display signal (notch "50hz", low-pass "40hz" and baseline) on line at
// 500 Hz (acquisition at 1000 Hz through the display path's anti-alias
// downsampler and the on-line chain, fed block by block) and off line at
// 1000 Hz (the stored recording through the off-line chain). Printed per lead:
//   ST80  the filtered signal at the true J + 80 ms against the true PR point
//         (20 ms before the QRS onset), less the true ST level there (uV):
//         mean over the beats measured and the largest single deviation;
//   mains the 49.8-50.2 Hz band at the chain's input and output over the same
//         32 s (as the amplitude of a sine, uV) and the reduction (dB).
// Held: every lead's mean ST80 deviation within 20 uV, and a reduction of at
// least 55 dB in every lead that carries 50 uV of mains or more (below that
// the output's 16-bit truncation floor, about 0.1 uV in the band, decides).
// Single beats are printed, not held: the residue of the wander moves them
// by up to about 8 uV around their lead's mean.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/filters/AntialiasDownsamplerStreamFilter.h"
#include "signal/filters/ECGFilter.h"
#include "signal/filters/ECGStreamFilter.h"

namespace display_filter_clinical_test {

namespace {

using ecgsynth::Lead;

constexpr int kLeads = ecgsynth::kLeadCount;
constexpr int kRateHz = 1000;
constexpr int kBlock = 4096;
constexpr double kDurationSec = 60;
constexpr double kEdgeSec = 3;  // beats this close to either end are not measured
constexpr double kStToleranceUv = 20;
constexpr double kMinMainsReductionDb = 55;
constexpr double kMinMainsUv = 50;
constexpr double kMainsUv = 200;
constexpr double kWanderUv = 300;
constexpr double kDepressionUv = 150;
const char* const kLeadNames[kLeads] = {"I",  "II", "III", "aVR", "aVL", "aVF", "V1",
                                        "V2", "V3", "V4",  "V5",  "V6",  "CM5"};

ecgsynth::SyntheticEcg recording()
{
    ecgsynth::SynthOptions options;
    options.seed = 29;
    // 72 bpm: no harmonic of the beat rate falls in 49.8-50.2 Hz.
    options.course = ecgsynth::RateCourse::constant(72, kDurationSec);
    options.st.onsetBpm = 0;
    options.st.fullBpm = 1;
    for (Lead lead : {Lead::II, Lead::V4, Lead::V5, Lead::V6, Lead::CM5})
        options.st.shifts.push_back({lead, -kDepressionUv});
    options.mains = {50, kMainsUv};
    options.wander = {0.25, kWanderUv};
    return ecgsynth::EcgSynthesizer::synthesize(options);
}

using Leads = std::vector<std::vector<double>>;

Leads readAll(TSignal& signal)
{
    Leads leads(kLeads, std::vector<double>(static_cast<std::size_t>(signal.getSampleCount())));
    for (int c = 0; c < kLeads; ++c)
        signal.getSamples(c, 0, signal.getSampleCount(), leads[static_cast<std::size_t>(c)].data());
    return leads;
}

// The signal at a position in 1000 Hz samples, from values at rateHz.
double at(const std::vector<double>& values, int rateHz, double position)
{
    const double p = position * rateHz / kRateHz;
    const auto i = static_cast<std::size_t>(std::floor(p));
    return values[i] + (p - std::floor(p)) * (values[i + 1] - values[i]);
}

struct StError {
    double sum = 0;
    double worst = 0;
    int count = 0;
};

std::vector<StError> stErrors(const ecgsynth::SyntheticEcg& ecg, const Leads& filtered, int rateHz)
{
    std::vector<StError> errors(kLeads);
    const auto available = static_cast<double>(filtered[0].size()) * kRateHz / rateHz;
    for (const ecgsynth::BeatTruth& beat : ecg.beats) {
        const auto sample = static_cast<double>(beat.sample);
        if (sample < kEdgeSec * kRateHz || sample > available - kEdgeSec * kRateHz) continue;
        for (int l = 0; l < kLeads; ++l) {
            const ecgsynth::LeadTruth& truth = beat.leads[static_cast<std::size_t>(l)];
            const std::vector<double>& y = filtered[static_cast<std::size_t>(l)];
            const double stUv = (at(y, rateHz, static_cast<double>(truth.jPointSample + 80)) -
                                 at(y, rateHz, static_cast<double>(truth.qrsOnsetSample - 20))) *
                                ecgsynth::kCountUv;
            const double error = stUv - truth.st80Uv;
            StError& e = errors[static_cast<std::size_t>(l)];
            e.sum += error;
            e.worst = std::max(e.worst, std::abs(error));
            ++e.count;
        }
    }
    return errors;
}

// Power of 49.8-50.2 Hz in 32 s from firstSec on, Hann window.
double mainsBandPower(const std::vector<double>& values, int rateHz, double firstSec)
{
    constexpr double kSpanSec = 32;
    const double pi = std::acos(-1.0);
    const auto first = static_cast<std::size_t>(firstSec * rateHz);
    const auto n = static_cast<std::size_t>(kSpanSec * rateHz);
    double power = 0;
    for (double f = 49.8; f <= 50.2 + 1e-9; f += 1 / kSpanSec) {
        std::complex<double> sum = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const double w = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(k) / static_cast<double>(n));
            sum += w * values[first + k] * std::polar(1.0, -2 * pi * f * static_cast<double>(k) / rateHz);
        }
        power += std::norm(sum);
    }
    return power;
}

// The amplitude (uV) of a sine that has this band power in mainsBandPower.
double bandAmplitudeUv(double power, int rateHz)
{
    const double n = 32.0 * rateHz;
    return std::sqrt(power * 16 / (1.5 * n * n)) * ecgsynth::kCountUv;
}

void report(const char* chain, const ecgsynth::SyntheticEcg& ecg, const Leads& input, const Leads& output, int rateHz)
{
    const std::vector<StError> errors = stErrors(ecg, output, rateHz);
    std::printf("%s: ST80 deviation mean / worst beat (uV); mains 49.8-50.2 Hz in -> out (uV), reduction (dB)\n",
                chain);
    double worstMean = 0, worstBeat = 0, leastReduction = 1e9;
    for (int l = 0; l < kLeads; ++l) {
        const auto lead = static_cast<std::size_t>(l);
        const StError& e = errors[lead];
        const double in = mainsBandPower(input[lead], rateHz, kEdgeSec + 5);
        const double out = mainsBandPower(output[lead], rateHz, kEdgeSec + 5);
        const double reductionDb = 10 * std::log10(in / out);
        const double inUv = bandAmplitudeUv(in, rateHz);
        std::printf("  %-4s beats %2d  ST80 %+6.2f / %5.2f  mains %6.1f -> %6.4f  %5.1f dB%s\n", kLeadNames[l], e.count,
                    e.sum / e.count, e.worst, inUv, bandAmplitudeUv(out, rateHz), reductionDb,
                    inUv < kMinMainsUv ? " (weak mains: the output's quantisation floor)" : "");
        EXPECT_GT(e.count, 60) << kLeadNames[l];
        EXPECT_LE(std::abs(e.sum / e.count), kStToleranceUv) << chain << " " << kLeadNames[l];
        if (inUv >= kMinMainsUv) {
            EXPECT_GE(reductionDb, kMinMainsReductionDb) << chain << " " << kLeadNames[l];
            leastReduction = std::min(leastReduction, reductionDb);
        }
        worstMean = std::max(worstMean, std::abs(e.sum / e.count));
        worstBeat = std::max(worstBeat, e.worst);
    }
    std::printf(
        "%s: ST80 worst lead mean %.2f uV, worst single beat %.2f uV; least mains reduction %.1f dB over the "
        "leads with %.0f uV of mains or more\n",
        chain, worstMean, worstBeat, leastReduction, kMinMainsUv);
    const std::string prefix = chain;
    ::testing::Test::RecordProperty(prefix + " worst lead mean ST80 deviation uV", std::to_string(worstMean));
    ::testing::Test::RecordProperty(prefix + " worst beat ST80 deviation uV", std::to_string(worstBeat));
    ::testing::Test::RecordProperty(prefix + " least mains reduction dB", std::to_string(leastReduction));
}

class DisplayFilterClinicalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ecg_ = new ecgsynth::SyntheticEcg(recording()); }
    static void TearDownTestSuite() { delete ecg_; }

    static std::vector<const short*> leadTable(std::vector<std::vector<short>>& leads)
    {
        std::vector<const short*> table;
        for (const auto& lead : leads)
            table.push_back(lead.data());
        return table;
    }

    static std::vector<std::vector<short>> leadsFrom(std::int64_t first, int count)
    {
        std::vector<std::vector<short>> leads(kLeads, std::vector<short>(static_cast<std::size_t>(count)));
        for (int l = 0; l < kLeads; ++l)
            for (int i = 0; i < count; ++i)
                leads[static_cast<std::size_t>(l)][static_cast<std::size_t>(i)] =
                    ecg_->lead(first + i, static_cast<Lead>(l));
        return leads;
    }

    static ecgsynth::SyntheticEcg* ecg_;
};

ecgsynth::SyntheticEcg* DisplayFilterClinicalTest::ecg_ = nullptr;

TEST_F(DisplayFilterClinicalTest, OffLineAtOneThousandHertzKeepsStAndRemovesMains)
{
    const auto count = static_cast<int>(ecg_->sampleCount);
    TBufferedSignal<short> stored(kBlock, (count / kBlock + 1) * kBlock, kLeads, kRateHz);
    auto leads = leadsFrom(0, count);
    stored.appendChannelData(leadTable(leads).data(), count);
    TBufferedBeatList beats(&stored, 10);
    TECGFilter chain(&stored, &beats);
    chain.setLineNotchOptions("50hz");
    chain.setLowPassOptions("40hz");
    chain.configure(true, true, true);
    report("off line 1000 Hz", *ecg_, readAll(stored), readAll(*chain.getOutputSignal()), kRateHz);
}

TEST_F(DisplayFilterClinicalTest, OnLineAtFiveHundredHertzKeepsStAndRemovesMains)
{
    const auto count = static_cast<int>(ecg_->sampleCount);
    constexpr int kDisplayHz = 500;
    TBufferedSignal<short> acquired(kBlock, 20 * kBlock, kLeads, kRateHz);
    TBufferedSignal<short> display(kBlock, 20 * kBlock, kLeads, kDisplayHz);
    TAntialiasDownsamplerStreamFilter<short, short> downsampler(
        TAntialiasDownsamplerStreamFilter<short, short>::displayWindow(), 2);
    downsampler.setInput(&acquired, 0);
    downsampler.setOutput(&display);
    TBufferedBeatList beats(&display, 10000);
    TBeatAverager averager(&display, &beats, 20.0);
    TECGStreamFilter chain(&display, &beats, &averager);
    chain.setLineNotchOptions("50hz");
    chain.setLowPassOptions("40hz");
    chain.configure(true, true, true);
    // The driver's blocks: 66 samples at 1000 Hz.
    constexpr int kStep = 66;
    for (int first = 0; first < count; first += kStep) {
        const int run = std::min(kStep, count - first);
        auto leads = leadsFrom(first, run);
        acquired.appendChannelData(leadTable(leads).data(), run);
        downsampler.process();
        chain.process();
    }
    Leads input = readAll(display);
    Leads output = readAll(*chain.getOutputSignal());
    ASSERT_GT(output[0].size(), static_cast<std::size_t>((kDurationSec - 2) * kDisplayHz));
    report("on line 500 Hz", *ecg_, input, output, kDisplayHz);
}

}  // namespace

}  // namespace display_filter_clinical_test
