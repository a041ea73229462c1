// The class and beat grids' redraws over a 60-minute 13-lead 1000-Hz
// generator recording in its files (about 9000 beats), on one core: 780 × 1000
// grids of 150 visible 50 × 100 cells. The class grid shows a classification
// of 500 classes; the beat grid the largest class, scrolled to other rows at
// each iteration so that the beat windows are read from the signal file.
// Budgets: the class grid 20 ms, the beat grid 25 ms.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

#include "classification/classes/BeatClass.h"
#include "displays/BeatClassDisplay.h"
#include "displays/BeatSelectionDisplay.h"
#include "sample-studies/DisplayRecording.h"
#include "signal/files/RawFileBeatList.h"

namespace {

constexpr int classCount = 500;

struct Study {
    Study()
    {
        displayrecording::Options options;
        options.seconds = 3600;
        options.bpm = 150;
        recording = displayrecording::write(folder.path().toStdString(), options);
        manyClasses = std::make_unique<TRawFileBeatClassification>(
            recording.signal.get(), recording.beats.get(), (folder.path() + "/many.classes").toStdString().c_str(),
            TRawFileBeatClassification::createMode);
        for (int i = 0; i < classCount; ++i)
            manyClasses->createClass();
        for (int id = 0; id < recording.beats->getCount(); ++id)
            manyClasses->getClass(1 + id % classCount)->addBeat(id);
    }

    QTemporaryDir folder;
    displayrecording::Recording recording;
    std::unique_ptr<TRawFileBeatClassification> manyClasses;
};

Study& study()
{
    static Study shared;
    return shared;
}

void classGrid(benchmark::State& state)
{
    TBeatClassDisplay display;
    display.resize(780, 1000);
    display.setBeatClassification(study().manyClasses.get());
    for (auto _ : state) {
        display.updateGraphic();
        benchmark::DoNotOptimize(display.picture().constBits());
    }
    state.counters["cells"] = display.visibleRows() * display.columns();
}
BENCHMARK(classGrid)->Unit(benchmark::kMillisecond);

void beatGrid(benchmark::State& state)
{
    TBeatSelectionDisplay display;
    display.resize(780, 1000);
    display.setBeatClassification(study().recording.classes.get());
    display.setSelectedClassId(1);  // the normal beats, the largest class
    int page = 0;
    for (auto _ : state) {
        display.scrollOnChange((page++ % 40) * display.visibleRows());
        benchmark::DoNotOptimize(display.picture().constBits());
    }
    state.counters["members"] = display.getSelectedClass()->getBeatCount();
}
BENCHMARK(beatGrid)->Unit(benchmark::kMillisecond);

}  // namespace
