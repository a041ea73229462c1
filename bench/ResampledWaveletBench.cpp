// The post-test classification's view of a recording: a 30-minute 13-lead
// 1000 Hz recording resampled to 250 Hz, and the four wavelet scales of one
// lead of that view computed over the whole recording. Counter: x_real_time
// is seconds of recording handled per second of wall time (resampling every
// lead plus the four scales of one).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/core/ResampledSignal.h"
#include "signal/wavelets/ECGWaveletTransform.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kDurationSec = 30 * 60;
constexpr int kSamples = kRateHz * kDurationSec;
constexpr int kBlockSize = 4096;

// A synthetic recording held whole in memory: a repeating beat-like shape
// with lead-dependent amplitude and a slow baseline.
TBufferedSignal<short>& recording()
{
    static const std::unique_ptr<TBufferedSignal<short>> signal = [] {
        constexpr int ring = (kSamples / kBlockSize + 1) * kBlockSize;
        auto s = std::make_unique<TBufferedSignal<short>>(kBlockSize, ring, kLeads, kRateHz);
        std::vector<std::vector<short>> leads(kLeads, std::vector<short>(kSamples));
        for (int c = 0; c < kLeads; ++c)
            for (int i = 0; i < kSamples; ++i) {
                const int phase = i % 800;
                const int spike = phase < 40 ? (phase < 20 ? phase : 40 - phase) * (40 + 5 * c) : 0;
                leads[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                    static_cast<short>(spike + (i / 97) % 60 - 30);
            }
        std::vector<const short*> channels;
        for (const auto& lead : leads)
            channels.push_back(lead.data());
        s->appendChannelData(channels.data(), kSamples);
        return s;
    }();
    return *signal;
}

void resampleAndTransform(benchmark::State& state)
{
    TBufferedSignal<short>& source = recording();
    std::vector<double> samples;
    double sum = 0.0;
    for (auto _ : state) {
        TResampledSignal<short> view(&source, 250);
        const int count = view.getSampleCount();
        samples.resize(static_cast<std::size_t>(count));
        for (int c = 0; c < kLeads; ++c) {
            view.getSamples(c, 0, count, samples.data());
            sum += samples.back();
        }
        TECGWaveletTransform<short> transform(&view);
        for (int scale = 0; scale < 4; ++scale) {
            transform.getScale(scale)->getSamples(0, 0, count, samples.data());
            sum += samples[static_cast<std::size_t>(count / 2)];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(kDurationSec) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(resampleAndTransform)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
