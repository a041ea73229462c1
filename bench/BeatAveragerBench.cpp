// The averager of the live chain: 13 leads at 1000 Hz in the ring of the
// averaging low-pass (4096-sample blocks, 100 blocks of buffer), beats at
// 170 bpm, a 20-s window of about 57 averaged beats. One iteration is one
// addBeat in that steady state; a beat arrives every 353 ms.
//   addBeatAt170Bpm            the whole buffer is there before the first beat,
//                              so every window lies in the signal
//   addBeatAsTheLiveChainFeeds the signal grows in driver blocks of 100
//                              samples over a long recording, and each beat
//                              comes 1.8 s after its R wave (the detector's lag
//                              is 1.7 to 2.0 s), when its window still reaches
//                              past the signal's end; only addBeat is timed

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "signal/beats/Beat.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/BufferedSignal.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 1000;
constexpr int kBlockSize = 4096;
constexpr int kBufferSize = 100 * kBlockSize;
constexpr int kDriverBlockSamples = 100;
constexpr double kRrSec = 60.0 / 170;
constexpr double kDetectionLagSec = 1.8;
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

short sampleAt(long long position, int lead)
{
    return static_cast<short>((position * 37 + lead * 911) % 4096 - 2048);
}

void addBeatAt170Bpm(benchmark::State& state)
{
    TBufferedSignal<short> signal(kBlockSize, kBufferSize, kLeads, kRateHz);
    std::vector<std::vector<short>> values(kLeads, std::vector<short>(kBufferSize));
    std::vector<const short*> channels;
    for (int c = 0; c < kLeads; ++c) {
        for (int i = 0; i < kBufferSize; ++i)
            values[c][static_cast<std::size_t>(i)] = sampleAt(i, c);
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

void addBeatAsTheLiveChainFeeds(benchmark::State& state)
{
    TBufferedSignal<short> signal(kBlockSize, kBufferSize, kLeads, kRateHz);
    std::vector<std::vector<short>> block(kLeads, std::vector<short>(kDriverBlockSamples));
    std::vector<const short*> channels;
    for (const auto& lead : block)
        channels.push_back(lead.data());
    long long position = 0;
    auto growTo = [&](double timeSec) {
        for (; position < timeSec * kRateHz; position += kDriverBlockSamples) {
            for (int c = 0; c < kLeads; ++c)
                for (int i = 0; i < kDriverBlockSamples; ++i)
                    block[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = sampleAt(position + i, c);
            signal.appendChannelData(channels.data(), kDriverBlockSamples);
        }
    };

    TBeatAverager averager(&signal, nullptr, kMaximalAgeSec);
    double t = 2.0;
    for (; t < 2.0 + kMaximalAgeSec; t += kRrSec) {
        growTo(t + kDetectionLagSec);
        averager.addBeat(regularBeat(&signal, t));
    }
    for (auto _ : state) {
        growTo(t + kDetectionLagSec);
        const TBeat beat = regularBeat(&signal, t);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(averager.addBeat(beat));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        t += kRrSec;
    }
    state.counters["beats_averaged"] = averager.getAveragedBeatCount();
    state.counters["recording_sec"] = t;
}

}  // namespace

BENCHMARK(addBeatAt170Bpm)->Unit(benchmark::kMillisecond);
BENCHMARK(addBeatAsTheLiveChainFeeds)->UseManualTime()->Unit(benchmark::kMillisecond);
