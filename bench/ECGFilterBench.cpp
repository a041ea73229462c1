// The display filter chains at their working sizes. Counter x_real_time is
// seconds of signal filtered per second of wall time on one core.
//  - liveDisplayChain: the on-line chain (mains notch, low-pass, baseline)
//    over 13 leads at 500 Hz, fed as the display path feeds it (a block of
//    input appended, then process), with the "40hz" FIR low-pass or the
//    adaptive Gaussian stream filter (beats arriving one RR after they start,
//    the averager holding the first beats). Target: 200 or more.
//  - storedRecordingChain: the off-line chain (notch, "40hz", baseline) over
//    a 30-min 13-lead recording at 1000 Hz, every block of every lead read
//    once as the review window reads it; each iteration builds the chain
//    afresh. Target: 80 or more.
//  - midTestSwitch: display filter stages switched on 20 min into a test
//    (configure over the live display signal of liveDisplayChain, the stages
//    named on, the others off). The main thread waits for it, so it must not
//    grow with the length of the test.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/filters/ECGFilter.h"
#include "signal/filters/ECGStreamFilter.h"

namespace {

constexpr int kLeads = 13;
constexpr double kRrSec = 0.8;

// An ECG-like lead: a QRS, a T wave, 50 Hz mains, slow wander and a little
// deterministic noise, in counts of about 2.5 uV.
short ecgSample(int lead, std::int64_t n, int rateHz)
{
    const double pi = std::acos(-1.0);
    const double t = static_cast<double>(n) / rateHz;
    const double phase = std::fmod(t, kRrSec) - 0.3;  // R wave 0.3 s into every beat
    const double gain = 0.5 + 0.08 * lead;
    double mv = gain * (1.2 * std::exp(-phase * phase / (2 * 0.012 * 0.012)) -
                        0.1 * std::exp(-(phase - 0.05) * (phase - 0.05) / (2 * 0.006 * 0.006)) +
                        0.3 * std::exp(-(phase - 0.3) * (phase - 0.3) / (2 * 0.05 * 0.05)));
    mv += 0.1 * std::sin(2 * pi * 50 * t + lead) + 0.3 * std::sin(2 * pi * 0.2 * t + 0.5 * lead);
    const auto hash = static_cast<std::uint32_t>(n * 2654435761u + static_cast<std::uint32_t>(lead) * 40503u);
    mv += 0.01 * (static_cast<double>(hash >> 16) / 65536.0 - 0.5);
    return static_cast<short>(mv * 400);
}

// The beat that starts startSec on a signal of rateHz: R wave 0.3 s in, upright,
// regular, its QRS around the R wave in every lead.
TBeat beatAt(int id, TSignal* signal, double startSec)
{
    TBeat beat(id, signal);
    beat.setTime(startSec);
    beat.setDuration(kRrSec);
    beat.setBeatValue(0, kRrSec);
    beat.setBeatValue(1, kRrSec);
    const double r = startSec + 0.3;
    for (int lead = 0; lead < kLeads; ++lead) {
        beat.setLeadValue(lead, 0, r);
        beat.setLeadValue(lead, 2, r - 0.04);
        beat.setLeadValue(lead, 3, r);
        beat.setLeadValue(lead, 4, r + 0.05);
        beat.setLeadValue(lead, 6, 1);
    }
    return beat;
}

std::vector<std::vector<short>> makeLeads(int rateHz, int count, std::int64_t first = 0)
{
    std::vector<std::vector<short>> leads(kLeads, std::vector<short>(static_cast<std::size_t>(count)));
    for (int c = 0; c < kLeads; ++c)
        for (int i = 0; i < count; ++i)
            leads[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = ecgSample(c, first + i, rateHz);
    return leads;
}

std::vector<const short*> tableOf(const std::vector<std::vector<short>>& leads, std::size_t offset = 0)
{
    std::vector<const short*> table;
    for (const auto& lead : leads)
        table.push_back(lead.data() + offset);
    return table;
}

void liveDisplayChain(benchmark::State& state, const char* lowPassType)
{
    constexpr int kRateHz = 500;
    constexpr int kBlockSize = 4096;
    const int samplesPerCall = static_cast<int>(state.range(0));
    // The signal repeats every 10 beats of 400 samples, so a block of input is
    // a slice of one precomputed cycle.
    const int cycle = static_cast<int>(std::lround(10 * kRrSec * kRateHz));
    const auto leads = makeLeads(kRateHz, 2 * cycle);

    TBufferedSignal<short> source(kBlockSize, 20 * kBlockSize, kLeads, kRateHz);
    TBufferedBeatList beats(&source, 10000);
    // The averager reads a recording of its own that already holds a few beats.
    TBufferedSignal<short> averaged(kBlockSize, 20 * kBlockSize, kLeads, kRateHz);
    averaged.appendChannelData(tableOf(leads).data(), 2 * cycle);
    TBufferedBeatList averagedBeats(&averaged, 100);
    TBeatAverager averager(&averaged, &averagedBeats, 20.0);
    for (int b = 1; b < 15; ++b) {
        TBeat beat = beatAt(b, &averaged, b * kRrSec);
        beat.setSource(averagedBeats.addBeat(beat), &averaged);
        averager.addBeat(beat);
    }

    TECGStreamFilter chain(&source, &beats, &averager);
    chain.setLowPassOptions(lowPassType);
    chain.configure(true, true, true);
    int nextBeat = 0;
    std::int64_t appended = 0;
    for (auto _ : state) {
        const auto offset = static_cast<std::size_t>(appended % cycle);
        source.appendChannelData(tableOf(leads, offset).data(), samplesPerCall);
        appended += samplesPerCall;
        // A beat is known once the input has passed its end.
        while ((nextBeat + 1) * kRrSec * kRateHz <= static_cast<double>(appended)) {
            beats.addBeat(beatAt(nextBeat, &source, nextBeat * kRrSec));
            ++nextBeat;
        }
        chain.process();
    }
    TSignal* output = chain.getOutputSignal();
    benchmark::DoNotOptimize(output->getSample(0, output->getSampleCount() - 1));
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(appended) / kRateHz, benchmark::Counter::kIsRate);
    state.counters["output_lag_s"] = static_cast<double>(appended - output->getSampleCount()) / kRateHz;
}
// 33 samples is the smallest block the display path gets, 100 the manager's
// (200 at 1000 Hz, halved), 2048 about the largest.
BENCHMARK_CAPTURE(liveDisplayChain, fir40, "40hz")->UseRealTime()->Arg(33)->Arg(100)->Arg(2048);
BENCHMARK_CAPTURE(liveDisplayChain, adaptive, "AdaptiveGaussian")->UseRealTime()->Arg(33)->Arg(100)->Arg(2048);

void storedRecordingChain(benchmark::State& state)
{
    constexpr int kRateHz = 1000;
    constexpr int kBlockSize = 4096;
    const int count = static_cast<int>(state.range(0)) * 60 * kRateHz;
    TBufferedSignal<short> source(kBlockSize, (count / kBlockSize + 1) * kBlockSize, kLeads, kRateHz);
    {
        constexpr int kChunk = 60 * kRateHz;
        for (int first = 0; first < count; first += kChunk) {
            const auto leads = makeLeads(kRateHz, kChunk, first);
            source.appendChannelData(tableOf(leads).data(), kChunk);
        }
    }
    TBufferedBeatList beats(&source, 10);
    std::vector<double> samples(kBlockSize);
    double checksum = 0;
    for (auto _ : state) {
        TECGFilter chain(&source, &beats);
        chain.configure(true, true, true);
        TSignal* output = chain.getOutputSignal();
        for (int c = 0; c < kLeads; ++c)
            for (int first = 0; first < count; first += kBlockSize) {
                const int run = std::min(kBlockSize, count - first);
                output->getSamples(c, first, run, samples.data());
                checksum += samples[static_cast<std::size_t>(run / 2)];
            }
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(count) / kRateHz * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Minutes of recording.
BENCHMARK(storedRecordingChain)->UseRealTime()->Unit(benchmark::kSecond)->Arg(30)->Iterations(2);

void midTestSwitch(benchmark::State& state, bool notch, bool lowPass, bool baseline)
{
    constexpr int kRateHz = 500;
    constexpr int kBlockSize = 4096;
    constexpr int kMinutes = 20;
    const int cycle = static_cast<int>(std::lround(10 * kRrSec * kRateHz));
    const auto leads = makeLeads(kRateHz, cycle);
    TBufferedSignal<short> source(kBlockSize, 20 * kBlockSize, kLeads, kRateHz);
    for (int appended = 0; appended < kMinutes * 60 * kRateHz; appended += cycle)
        source.appendChannelData(tableOf(leads).data(), cycle);
    TBufferedBeatList beats(&source, 10);
    TBeatAverager averager(&source, &beats, 20.0);
    TECGStreamFilter chain(&source, &beats, &averager);
    for (auto _ : state) {
        chain.configure(notch, lowPass, baseline);
        benchmark::DoNotOptimize(chain.getOutputSignal()->getSampleCount());
    }
}
BENCHMARK_CAPTURE(midTestSwitch, notch, true, false, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(midTestSwitch, lowPass, false, true, false)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(midTestSwitch, baseline, false, false, true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(midTestSwitch, allThree, true, true, true)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
