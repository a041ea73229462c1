// The averager of the live chain: 13 leads at 1000 Hz read from the ring of
// the averaging low-pass (4096-sample blocks, 100 blocks of buffer), beats at
// 170 bpm, a 20-s window, so every addBeat re-averages about 57 beats. One
// iteration is one addBeat in that steady state; a beat arrives every 353 ms
// and the budget is 2 ms.

#include <benchmark/benchmark.h>

#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/BufferedSignal.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kBlockSize = 4096;
constexpr int kBufferSize = 100 * kBlockSize;
constexpr double kRrSec = 60.0 / 170;
constexpr double kMaximalAgeSec = 20.0;

TBeat regularBeat(TSignal* signal, double rTime)
{
    TBeat beat(0, signal);
    beat.setTime(rTime);
    beat.setBeatValue(0, kRrSec);
    beat.setBeatValue(1, kRrSec);
    for (int lead = 0; lead < kLeads; ++lead) {
        beat.setLeadValue(lead, 3, rTime);
        beat.setLeadValue(lead, 6, 1);
    }
    return beat;
}

void addBeatAt170Bpm(benchmark::State& state)
{
    TBufferedSignal<short> signal(kBlockSize, kBufferSize, kLeads, kRateHz);
    std::vector<std::vector<short>> values(kLeads, std::vector<short>(kBufferSize));
    std::vector<const short*> channels;
    for (int c = 0; c < kLeads; ++c) {
        for (int i = 0; i < kBufferSize; ++i)
            values[c][static_cast<std::size_t>(i)] = static_cast<short>((i * 37 + c * 911) % 4096 - 2048);
        channels.push_back(values[c].data());
    }
    signal.appendChannelData(channels.data(), kBufferSize);

    const double firstSec = 2.0;
    const double lastSec = kBufferSize / static_cast<double>(kRateHz) - 2.0;
    TBeatAverager averager(&signal, nullptr, kMaximalAgeSec);
    double t = firstSec;
    auto prime = [&] {
        averager.reset();
        for (t = firstSec; t < firstSec + kMaximalAgeSec; t += kRrSec)
            averager.addBeat(regularBeat(&signal, t));
    };
    prime();
    for (auto _ : state) {
        if (t > lastSec) {
            state.PauseTiming();
            prime();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(averager.addBeat(regularBeat(&signal, t)));
        t += kRrSec;
    }
    state.counters["beats_averaged"] = averager.getAveragedBeatCount();
}

}  // namespace

BENCHMARK(addBeatAt170Bpm)->Unit(benchmark::kMillisecond);
