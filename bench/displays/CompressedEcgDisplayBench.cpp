// The compressed page's redraws over a 60-minute 13-lead 1000-Hz generator
// recording in its files (about 9000 beats, each a member of its class), on
// one core, into a 1600 × 1000 picture with every beat coloured by class.
// Each iteration turns to another page, so the file reads are part of the
// figure. Budgets: the review pane's page of 10 lines of 30 s, one lead 10 ms
// and 13 leads 50 ms; the whole hour as 60 lines of 60 s, one lead 40 ms.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "displays/CompressedEcgDisplay.h"
#include "sample-studies/DisplayRecording.h"

namespace {

struct Study {
    Study()
    {
        displayrecording::Options options;
        options.seconds = 3600;
        options.bpm = 150;
        recording = displayrecording::write(folder.path().toStdString(), options);
    }

    QTemporaryDir folder;
    displayrecording::Recording recording;
};

Study& study()
{
    static Study shared;
    return shared;
}

void drawPages(benchmark::State& state, int lines, double lineLength, int leads)
{
    Study& s = study();
    TCompressedEcgDisplay display;
    display.resize(1600 + TCompressedEcgDisplay::scrollBarWidth, 1000);
    display.setSignal(s.recording.signal.get());
    display.setBeatList(s.recording.beats.get());
    display.setBeatClassification(s.recording.classes.get());
    display.setMode(1);
    display.setLineCount(lines);
    display.setLineLength(lineLength);
    for (int lead = leads; lead < TCompressedEcgDisplay::channelFlags; ++lead)
        display.setVisibleChannel(lead, false);
    const double page = lines * lineLength;
    const int pages = std::max(1, static_cast<int>(s.recording.signal->getDuration() / page));
    int turn = 0;
    for (auto _ : state) {
        display.setStartTime(page * (turn++ % pages));
        benchmark::DoNotOptimize(display.picture().constBits());
    }
    state.counters["beats"] = s.recording.beats->getCount();
}

void reviewPageOneLead(benchmark::State& state)
{
    drawPages(state, 10, 30, 1);
}
BENCHMARK(reviewPageOneLead)->Unit(benchmark::kMillisecond);

void reviewPageThirteenLeads(benchmark::State& state)
{
    drawPages(state, 10, 30, 13);
}
BENCHMARK(reviewPageThirteenLeads)->Unit(benchmark::kMillisecond);

void wholeHourOneLead(benchmark::State& state)
{
    drawPages(state, 60, 60, 1);
}
BENCHMARK(wholeHourOneLead)->Unit(benchmark::kMillisecond);

}  // namespace
