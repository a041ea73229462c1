// The on-line QRS detector as a test drives it: 13 leads at 250 Hz (12-bit
// counts), a detection step whenever the signal has grown 0.2 s past the
// detector's current time plus its delay. The recording is a synthetic ECG at
// 180 bpm (QRS, T wave, baseline wander and a little noise, each lead its own
// gains), two minutes repeated. Counter x_real_time: seconds of signal
// detected per second of processor time (scale filters, markers, pairing,
// delineation, grouping and lead quality included); beats: beats appended in
// the last two minutes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "signal/beats/BeatList.h"
#include "signal/beats/BufferedBeatList.h"
#include "signal/core/BufferedSignal.h"
#include "signal/detection/OnlineWaveletQRSDetector.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 250;
constexpr int kStep = 50;  // samples appended per block: 0.2 s
constexpr double kBpm = 180;
constexpr double kDurationSec = 120;
constexpr double kCountsPerMv = 4096 / 10.68;

double gaussian(double t, double centre, double width)
{
    const double x = (t - centre) / width;
    return std::exp(-0.5 * x * x);
}

// One lead of the synthetic recording, in counts.
std::vector<short> lead(int index, int samples)
{
    const double rr = 60.0 / kBpm;
    const double qrsMv = 0.6 + 0.1 * (index % 5) * (index % 2 ? -1 : 1);
    const double tMv = 0.25 + 0.03 * (index % 4);
    unsigned noise = 12345u + static_cast<unsigned>(index) * 7919u;
    std::vector<short> values(static_cast<std::size_t>(samples));
    for (int n = 0; n < samples; ++n) {
        const double t = static_cast<double>(n) / kRateHz;
        const double phase = std::fmod(t, rr);
        const double mv = qrsMv * (gaussian(phase, 0.1, 0.012) - 0.25 * gaussian(phase, 0.125, 0.01)) +
                          tMv * gaussian(phase, 0.24, 0.035) + 0.15 * std::sin(2 * std::numbers::pi * 0.3 * t);
        noise = noise * 1664525u + 1013904223u;
        const double noiseCounts = static_cast<double>(noise >> 28) - 7.5;
        values[static_cast<std::size_t>(n)] = static_cast<short>(std::lround(mv * kCountsPerMv + noiseCounts));
    }
    return values;
}

// Each iteration detects the next two minutes of signal on a detector that
// has been running since the start: the steady state of a test.
void detect(benchmark::State& state)
{
    const int samples = static_cast<int>(kDurationSec * kRateHz);
    std::vector<std::vector<short>> leads;
    for (int c = 0; c < kLeads; ++c)
        leads.push_back(lead(c, samples));
    TBufferedSignal<short> signal(4096, 81920, kLeads, kRateHz);
    signal.setBits(12);
    signal.setRange(-5.34, 5.34);
    TBufferedBeatList list(&signal, 10000);
    TOnlineWaveletQRSDetector<short> detector;
    detector.setBeatList(&list);
    detector.start(&signal, 0, 0);
    std::vector<const short*> block(kLeads);
    int beatsBefore = 0;
    int beats = 0;
    for (auto _ : state) {
        for (int first = 0; first < samples; first += kStep) {
            for (int c = 0; c < kLeads; ++c)
                block[static_cast<std::size_t>(c)] = leads[static_cast<std::size_t>(c)].data() + first;
            signal.appendChannelData(block.data(), kStep);
            if (signal.getDuration() >= detector.getCurrentTime() + detector.getDelay() + 0.2) detector.process();
        }
        beats = list.getCount() - beatsBefore;
        beatsBefore = list.getCount();
    }
    detector.stop();
    state.counters["x_real_time"] =
        benchmark::Counter(kDurationSec * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["beats"] = beats;
}

}  // namespace

BENCHMARK(detect)->Unit(benchmark::kMillisecond);
