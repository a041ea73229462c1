// The ECG strip's redraws over a 60-minute 13-lead 1000-Hz generator recording
// in a signal file, with its beat file (about 9000 beats) and a few classes,
// into a 1600 × 1000 picture on one core. Each iteration moves the page to
// another 10 s of the recording, so the file reads are part of the figure.
// Budgets: a strip page 6 ms; with detailed annotations 15 ms; sample by
// sample 6 ms (cubic 10 ms); a page with a clipped run every 20 ms 12 ms;
// one Page Down (the key and the picture the next paint copies) 1.2 × a
// page of the same strip, well inside a 33-ms key repeat.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

#include "displays/LinearEcgDisplay.h"
#include "sample-studies/DisplayRecording.h"

namespace {

constexpr double clippedFrom = 600;  // a 10-s stretch with a clipped run every 20 ms

struct Study {
    Study()
    {
        displayrecording::Options options;
        options.seconds = 3600;
        options.bpm = 150;
        for (double t = clippedFrom; t < clippedFrom + 10; t += 0.02)
            options.clipped.emplace_back(t, t + 0.005);
        recording = displayrecording::write(folder.path().toStdString(), options);
        finder = std::make_unique<displayrecording::LimitClippingFinder>(*recording.signal);
    }

    QTemporaryDir folder;
    displayrecording::Recording recording;
    std::unique_ptr<displayrecording::LimitClippingFinder> finder;
};

Study& study()
{
    static Study shared;
    return shared;
}

// A display over the study as the review pane sets it up.
struct Strip {
    explicit Strip(double viewTime, bool annotations, int interpolateMode = TLinearEcgDisplay::linearInterpolation)
    {
        Study& s = study();
        display.resize(1600, 1000 + TLinearEcgDisplay::scrollBarHeight);
        display.setSignal(s.recording.signal.get());
        display.setBeatList(s.recording.beats.get());
        display.setBeatClassification(s.recording.classes.get());
        display.setClippingFinder(s.finder.get());
        display.setShowAnnotations(annotations);
        display.setInterpolateMode(interpolateMode);
        display.setViewTime(viewTime);
        display.setSelectedBeatId(12);
    }

    TLinearEcgDisplay display;
};

// Pages through the recording away from the clipped stretch.
void drawPages(benchmark::State& state, Strip& strip)
{
    int page = 0;
    for (auto _ : state) {
        strip.display.setStartTime(60 + 10 * (page++ % 50));
        benchmark::DoNotOptimize(strip.display.picture().constBits());
    }
    state.counters["beats"] = study().recording.beats->getCount();
}

void stripPage(benchmark::State& state)
{
    Strip strip(10, false);
    drawPages(state, strip);
}
BENCHMARK(stripPage)->Unit(benchmark::kMillisecond);

void stripPageWithDetailedAnnotations(benchmark::State& state)
{
    Strip strip(10, true);  // 160 pixels per second
    drawPages(state, strip);
}
BENCHMARK(stripPageWithDetailedAnnotations)->Unit(benchmark::kMillisecond);

// Page Down from page to page, as a held key repeats it.
void pageDowns(benchmark::State& state, Strip& strip)
{
    strip.display.setStartTime(60);
    for (auto _ : state) {
        if (strip.display.startTime() > 500) {
            state.PauseTiming();
            strip.display.setStartTime(60);
            benchmark::DoNotOptimize(strip.display.picture().constBits());
            state.ResumeTiming();
        }
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(&strip.display, &key);
        benchmark::DoNotOptimize(strip.display.picture().constBits());
    }
}

void pageDown(benchmark::State& state)
{
    Strip strip(10, false);
    pageDowns(state, strip);
}
BENCHMARK(pageDown)->Unit(benchmark::kMillisecond);

void pageDownWithDetailedAnnotations(benchmark::State& state)
{
    Strip strip(10, true);
    pageDowns(state, strip);
}
BENCHMARK(pageDownWithDetailedAnnotations)->Unit(benchmark::kMillisecond);

void sampleBySample(benchmark::State& state)
{
    Strip strip(1.5, false);  // 1500 samples on 1600 columns
    drawPages(state, strip);
}
BENCHMARK(sampleBySample)->Unit(benchmark::kMillisecond);

void cubicSampleBySample(benchmark::State& state)
{
    Strip strip(1, false, TLinearEcgDisplay::cubicInterpolation);
    drawPages(state, strip);
}
BENCHMARK(cubicSampleBySample)->Unit(benchmark::kMillisecond);

void clippedPage(benchmark::State& state)
{
    Strip strip(10, false);
    strip.display.setStartTime(clippedFrom);
    for (auto _ : state) {
        strip.display.updateGraphic();
        benchmark::DoNotOptimize(strip.display.picture().constBits());
    }
}
BENCHMARK(clippedPage)->Unit(benchmark::kMillisecond);

// The first page of a recording just opened: no block of the file is loaded yet.
void firstPageOfAColdFile(benchmark::State& state)
{
    Strip strip(10, false);
    for (auto _ : state) {
        state.PauseTiming();
        strip.display.setSignal(nullptr);
        auto fresh = displayrecording::openSignal(study().recording.signalPath);
        state.ResumeTiming();
        strip.display.setSignal(fresh.get());
        benchmark::DoNotOptimize(strip.display.picture().constBits());
        state.PauseTiming();
        strip.display.setSignal(nullptr);
        fresh.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstPageOfAColdFile)->Unit(benchmark::kMillisecond);

}  // namespace
