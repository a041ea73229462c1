// The post-test classification of a 30-minute study through the main window,
// as a new test ends: the progress panel in front, the clustering
// classification on its worker thread, the bar moved by its queued reports.
// Budget: the wall time of the raw classification of the same study (the
// second benchmark, classifyRecordedBeats as bench/PostTestClassificationBench.cpp
// times it) + 10 %, and a 10-ms timer on the GUI thread never held up beyond
// 50 ms meanwhile. The study is made once per build tree (see LongStudy.h);
// each iteration opens it anew, outside the timing.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <exception>

#include "BenchFolder.h"
#include "OffscreenBenchMain.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/PostTestClassification.h"
#include "sample-studies/LongStudy.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/main/MainForm.h"

namespace {

void BM_ThirtyMinuteStudyClassifiedThroughTheMainWindow(benchmark::State& state)
{
    QTemporaryDir folder;
    useBenchFolder(folder);
    MainFormServices services;
    services.screenSize = [] { return QSize(1280, 800); };
    TMainForm window(std::move(services));
    window.resize(1280, 800);
    window.show();
    // As after a test that asked for the beats to be clustered.
    window.setClassifyAfterTest(true);
    const int id = importLongStudy(*ergoDatabase, 30);

    qint64 longestStall = 0;
    int reports = 0, classes = 0, beats = 0;
    QObject::connect(window.progressClassification, &QProgressBar::valueChanged, [&reports] { ++reports; });
    for (auto _ : state) {
        state.PauseTiming();
        TErgoStudy* study = ergoDatabase->openStudy(id);
        if (!study) {
            state.SkipWithError("the 30-minute study does not open");
            break;
        }
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, clock.elapsed() - last);
            last = clock.elapsed();
        });
        probe.start(10);
        bool done = false;
        std::exception_ptr failure;
        state.ResumeTiming();
        window.classifyBeats(study, [&](std::exception_ptr error) {
            failure = error;
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        probe.stop();
        classes = study->getBeatClassification()->getClassCount();
        beats = study->getBeatList()->getCount();
        ergoDatabase->closeStudy(study);
        if (failure) {
            state.SkipWithError("the classification failed");
            break;
        }
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reports"] = n > 0 ? reports / n : 0;
    state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
    state.counters["classes"] = classes;
    state.counters["beats"] = beats;
}
BENCHMARK(BM_ThirtyMinuteStudyClassifiedThroughTheMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The same study's classification on the calling thread, without a window: what the window's may add to.
void BM_ThirtyMinuteStudyClassifiedRaw(benchmark::State& state)
{
    QTemporaryDir folder;
    useBenchFolder(folder);
    TVclErgoDatabase database;
    ergoDatabase = &database;
    const int id = importLongStudy(database, 30);
    for (auto _ : state) {
        state.PauseTiming();
        TErgoStudy* study = database.openStudy(id);
        if (!study) {
            state.SkipWithError("the 30-minute study does not open");
            break;
        }
        state.ResumeTiming();
        classifyRecordedBeats(*study->getSignal(), *study->getBeatList(), *study->getBeatClassification(), true,
                              nullptr);
        state.PauseTiming();
        database.closeStudy(study);
        state.ResumeTiming();
    }
    ergoDatabase = nullptr;
}
BENCHMARK(BM_ThirtyMinuteStudyClassifiedRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
