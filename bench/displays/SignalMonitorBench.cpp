// The live window's displays on one core: a sweep monitor fed 100-ms blocks
// of a 13-lead generator recording brought down to 500 Hz, in the ring the
// manager's display path keeps (81920 samples), with the averaged-beat strip
// of a 1000-Hz averager, a clipping finder at ±1916 counts and two pacemaker
// pulses a second; and the trends of a 60-minute test.
// Budgets: a monitor redraw after a block 2 ms; the expanded drawing (2 s on
// 1200 pixels) 2 ms; a 60-minute run's mean redraw 2 ms with its last
// minute's mean within 10 % of its first; a 12 000-sample trend 1 ms as a
// line or as bars; a selection 0.2 ms; a 60-reading blood-pressure trend
// 0.5 ms.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

#include "displays/MinMaxTrendGraphic.h"
#include "displays/SignalMonitorDisplay.h"
#include "displays/TrendGraphic.h"
#include "sample-studies/DisplayRecording.h"
#include "signal/beats/BeatAverager.h"
#include "signal/core/BufferedSignal.h"

namespace {

constexpr int leads = 13;
constexpr int monitorRate = 500;
constexpr int blockSamples = monitorRate / 10;

struct Study {
    explicit Study(double seconds)
    {
        displayrecording::Options options;
        options.seconds = seconds;
        options.bpm = 150;
        recording = displayrecording::write(folder.path().toStdString(), options);
        averager = std::make_unique<TBeatAverager>(recording.signal.get(), recording.beats.get(), 20);
        TBeat beat;
        for (int id = 0; id < std::min(recording.beats->getCount(), 60); ++id)
            if (recording.beats->getBeat(id, beat)) averager->addBeat(beat);
    }

    QTemporaryDir folder;
    displayrecording::Recording recording;
    std::unique_ptr<TBeatAverager> averager;
};

// The recording's next 100 ms appended to the live ring at half its rate.
class Feed {
public:
    explicit Feed(TSignal& source) : source_(source), live_(1024, 81920, leads, monitorRate)
    {
        live_.setBits(source.getBits());
        live_.setRange(source.getMinValue(), source.getMaxValue());
        for (int c = 0; c < leads; ++c)
            live_.getChannel(c)->setName(source.getChannel(c)->getName());
        input_.resize(2 * blockSamples);
        block_.assign(leads, std::vector<short>(blockSamples));
    }

    void appendBlock()
    {
        std::vector<const short*> pointers;
        for (int c = 0; c < leads; ++c) {
            source_.getSamples(c, position_, 2 * blockSamples, input_.data());
            for (int k = 0; k < blockSamples; ++k)
                block_[c][k] = static_cast<short>(input_[2 * k]);
            pointers.push_back(block_[c].data());
        }
        live_.appendChannelData(pointers.data(), blockSamples);
        position_ = (position_ + 2 * blockSamples) % std::max(source_.getSampleCount() - 2 * blockSamples, 1);
    }

    TBufferedSignal<short>& signal() { return live_; }

private:
    TSignal& source_;
    TBufferedSignal<short> live_;
    std::vector<double> input_;
    std::vector<std::vector<short>> block_;
    int position_ = 0;
};

std::vector<double> pulsesEveryHalfSecond(double seconds)
{
    std::vector<double> times;
    for (double t = 0.25; t < seconds; t += 0.5)
        times.push_back(t);
    return times;
}

// A monitor as the live window lays it out: one of two in a 1920-wide window.
struct Monitor {
    Monitor(Study& study, QSize size, double viewTime, double seconds)
        : feed(*study.recording.signal), finder(feed.signal()), pulses(pulsesEveryHalfSecond(seconds))
    {
        display.resize(size);
        display.setViewTime(viewTime);
        display.setSignal(&feed.signal());
        display.setAverage(study.averager.get());
        display.setVisibleAverage(true);
        display.setClippingFinder(&finder);
        display.setPacemakerPulses(&pulses);
        for (int c = 0; c < leads; ++c)
            display.setSTLevel(c, 0.1 * c - 0.6);
    }

    Feed feed;
    displayrecording::LimitClippingFinder finder;
    displayrecording::PulseList pulses;
    TSignalMonitorDisplay display;
};

Study& shortStudy()
{
    static Study study(120);
    return study;
}

void redraws(benchmark::State& state, QSize size, double viewTime)
{
    Monitor monitor(shortStudy(), size, viewTime, 3600);
    for (int k = 0; k < 100; ++k)
        monitor.feed.appendBlock();
    for (auto _ : state) {
        state.PauseTiming();
        monitor.feed.appendBlock();
        state.ResumeTiming();
        monitor.display.updateGraphic();
        benchmark::DoNotOptimize(monitor.display.picture().constBits());
    }
}

void monitorRedraw(benchmark::State& state)
{
    redraws(state, QSize(956, 700), 5);
}
BENCHMARK(monitorRedraw)->Unit(benchmark::kMillisecond);

void monitorExpandedRedraw(benchmark::State& state)
{
    redraws(state, QSize(1200, 700), 2);
}
BENCHMARK(monitorExpandedRedraw)->Unit(benchmark::kMillisecond);

// 60 minutes of blocks, a redraw after every tenth: the mean redraw, and
// the first and the last minute's.
void monitorSixtyMinutes(benchmark::State& state)
{
    Study& study = shortStudy();
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        Monitor monitor(study, QSize(956, 700), 5, 3600);
        const int blocks = 36000;
        const int blocksAMinute = 600;
        double total = 0, first = 0, last = 0;
        for (int b = 1; b <= blocks; ++b) {
            monitor.feed.appendBlock();
            if (b % 10 != 0) continue;
            const auto start = Clock::now();
            monitor.display.updateGraphic();
            benchmark::DoNotOptimize(monitor.display.picture().constBits());
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            total += ms;
            if (b <= blocksAMinute) first += ms;
            if (b > blocks - blocksAMinute) last += ms;
        }
        const double redrawsAMinute = blocksAMinute / 10;
        state.counters["mean_ms"] = total / (blocks / 10);
        state.counters["first_minute_ms"] = first / redrawsAMinute;
        state.counters["last_minute_ms"] = last / redrawsAMinute;
    }
}
BENCHMARK(monitorSixtyMinutes)->Unit(benchmark::kSecond)->Iterations(1);

// One sample a beat at 200 bpm for 60 minutes, kept in memory as the live
// window's adapters keep the test's results.
class HeartRate final : public TTrendGraphic::ITrendValues {
public:
    HeartRate()
    {
        for (int i = 0; i < 12000; ++i) {
            times_.push_back(i * 0.3 / 86400);
            values_.push_back(120 + 60 * ((i / 40) % 3) + (i % 7));
        }
    }
    int count() override { return static_cast<int>(times_.size()); }
    TDateTime time(int i) override { return times_[static_cast<std::size_t>(i)]; }
    double value(int i) override { return values_[static_cast<std::size_t>(i)]; }

private:
    std::vector<double> times_;
    std::vector<double> values_;
};

class Pressures final : public TMinMaxTrendGraphic::IMinMaxTrendValues {
public:
    int count() override { return 60; }
    TDateTime time(int i) override { return i * 60.0 / 86400; }
    double min(int i) override { return 120 + i; }
    double max(int i) override { return 80 + i / 2; }
};

struct Trend {
    explicit Trend(int style)
    {
        graphic.resize(600, 200);
        graphic.setValues(&values);
        graphic.setStyle(style);
        graphic.setValueLimits(0, 250);
        graphic.setScaleInterval(10.0 / 86400, 10);
        graphic.setTimeLimits(0, 3600.0 / 86400);
    }
    HeartRate values;
    TTrendGraphic graphic;
};

void trendRedraw(benchmark::State& state)
{
    Trend trend(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        trend.graphic.updateGraphic();
        benchmark::DoNotOptimize(trend.graphic.picture().constBits());
    }
}
BENCHMARK(trendRedraw)->Arg(TTrendGraphic::gsLine)->Arg(TTrendGraphic::gsBar)->Unit(benchmark::kMillisecond);

void trendSelection(benchmark::State& state)
{
    Trend trend(TTrendGraphic::gsLine);
    int k = 0;
    for (auto _ : state)
        trend.graphic.setSelectedTime((k++ % 3600) / 86400.0);
}
BENCHMARK(trendSelection)->Unit(benchmark::kMillisecond);

void bloodPressureRedraw(benchmark::State& state)
{
    Pressures values;
    TMinMaxTrendGraphic graphic;
    graphic.resize(600, 200);
    graphic.setValues(&values);
    graphic.setValueLimits(0, 300);
    graphic.setScaleInterval(10.0 / 86400, 50);
    graphic.setTimeLimits(0, 3600.0 / 86400);
    for (auto _ : state) {
        graphic.updateGraphic();
        benchmark::DoNotOptimize(graphic.picture().constBits());
    }
}
BENCHMARK(bloodPressureRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
