// The heaviest on-line FIR of the live chain's shape: a 400-tap convolution
// stream filter over 13 leads at 500 Hz, fed as the display path feeds it (a
// block of input appended, then process). Counter: x_real_time is seconds of
// signal filtered per second of wall time on one core (the append of the
// input block is inside the timing); it must stay at 500 or more.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "signal/core/BufferedSignal.h"
#include "signal/filters/ConvolutionStreamFilter.h"

namespace {

constexpr int kLeads = 13;
constexpr int kRateHz = 500;
constexpr int kTaps = 400;

std::vector<double> lowPassTaps()
{
    // A windowed-sinc low-pass: realistic, irregular values.
    std::vector<double> taps(kTaps);
    const double pi = std::acos(-1.0);
    for (int j = 0; j < kTaps; ++j) {
        const double t = j - (kTaps - 1) / 2.0;
        const double sinc = t == 0.0 ? 0.08 : std::sin(0.08 * pi * t) / (pi * t);
        taps[static_cast<std::size_t>(j)] = sinc * (0.54 - 0.46 * std::cos(2.0 * pi * j / (kTaps - 1)));
    }
    return taps;
}

template <typename Out>
void filterLiveBlocks(benchmark::State& state)
{
    const int samplesPerCall = static_cast<int>(state.range(0));
    const std::vector<double> taps = lowPassTaps();
    std::vector<std::vector<short>> block(kLeads, std::vector<short>(static_cast<std::size_t>(samplesPerCall)));
    std::vector<const short*> table;
    for (int c = 0; c < kLeads; ++c) {
        for (int i = 0; i < samplesPerCall; ++i)
            block[c][static_cast<std::size_t>(i)] = static_cast<short>((i * 37 + c * 911) % 4096 - 2048);
        table.push_back(block[c].data());
    }
    TBufferedSignal<short> input(4096, 40960, kLeads, kRateHz);
    TBufferedSignal<Out> output(4096, 40960, kLeads, kRateHz);
    TConvolutionStreamFilter<short, Out> filter(taps.data(), kTaps, kTaps / 2);
    filter.setInput(&input, 0);
    filter.setOutput(&output);
    for (auto _ : state) {
        input.appendChannelData(table.data(), samplesPerCall);
        filter.process();
    }
    benchmark::DoNotOptimize(output.getSample(0, output.getSampleCount() - 1));
    const double signalSeconds = static_cast<double>(input.getSampleCount()) / kRateHz;
    state.counters["x_real_time"] = benchmark::Counter(signalSeconds, benchmark::Counter::kIsRate);
}
// 33 samples is the smallest block the display path gets (the driver's
// smallest block at 1000 Hz, halved); 1 shows the cost of a call per sample.
BENCHMARK(filterLiveBlocks<short>)->UseRealTime()->Arg(1)->Arg(33)->Arg(50)->Arg(500);
BENCHMARK(filterLiveBlocks<double>)->UseRealTime()->Arg(50);

}  // namespace
