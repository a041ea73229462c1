// Opening a study of a whole hour for review, as the main window does after
// OK in the open-study dialog: the study read from its files, the analyses,
// then the review window with the program's panes (the ECG strip and the beat
// data shown first) up to its first paint (budget 1.5 s in all, the analyses
// 100 ms). The study is made once per build tree (see LongStudy.h); each
// opening reads it anew.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>

#include "BenchFolder.h"
#include "OffscreenBenchMain.h"
#include "sample-studies/LongStudy.h"
#include "signal/core/Signal.h"
#include "signal/files/RawFileBeatList.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/review/FormStudy.h"
#include "ui/review/PaneFactory.h"
#include "ui/review/ReviewPanes.h"

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_HourLongStudyOpenedToFirstPaint(benchmark::State& state)
{
    QTemporaryDir folder;
    useBenchFolder(folder);
    registerReviewPanes(nullptr);
    TVclErgoDatabase database;
    ergoDatabase = &database;
    const int id = importLongStudy(database);

    double reading = 0, analyses = 0, window = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        TErgoStudy* study = database.openStudy(id);
        if (!study) {
            state.SkipWithError("the hour-long study does not open");
            break;
        }
        reading += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        study->analyze(nullptr);
        analyses += millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        auto* review = new TFormStudy(nullptr, study, reviewPanes());
        review->resize(1280, 800);
        review->show();
        benchmark::DoNotOptimize(review->grab());
        window += millisecondsSince(start);

        state.PauseTiming();
        state.counters["ecg_s"] = study->getSignal()->getDuration();
        state.counters["beats"] = study->getBeatList()->getCount();
        review->close();
        delete review;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = reading / n;
    state.counters["analyses_ms"] = analyses / n;
    state.counters["window_ms"] = window / n;
    ergoDatabase = nullptr;
}
BENCHMARK(BM_HourLongStudyOpenedToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
