// The main window from construction to its first paint over a data folder of
// 5000 studies and patients (budget, with the program's own start: 1 s), the
// database's share apart, and a view switch of the review window with panes
// not built yet: showView of a middle pane, then hideView (budget: one frame,
// 16 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "BenchFolder.h"
#include "OffscreenBenchMain.h"
#include "display-preview/NewPatientStudy.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "ui/main/MainForm.h"
#include "ui/review/FormStudy.h"
#include "ui/review/PaneFactory.h"

namespace {

constexpr int kStudies = 5000;

// A data folder with kStudies studies of as many patients, made once.
const QTemporaryDir& dataFolder()
{
    static QTemporaryDir folder;
    static const bool filled = [] {
        useBenchFolder(folder);
        TVclErgoDatabase database;
        for (int i = 0; i < kStudies; ++i)
            database.closeStudy(createNewPatientStudy(database, "Paciente", "", "20260316103000"));
        return true;
    }();
    (void)filled;
    return folder;
}

void BM_DatabaseOpen(benchmark::State& state)
{
    dataFolder();
    for (auto _ : state) {
        TVclErgoDatabase database;
        benchmark::DoNotOptimize(&database);
    }
}
BENCHMARK(BM_DatabaseOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainWindowToFirstPaint(benchmark::State& state)
{
    dataFolder();
    for (auto _ : state) {
        TMainForm window({});
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ViewSwitch(benchmark::State& state)
{
    dataFolder();
    TVclErgoDatabase database;
    ergoDatabase = &database;
    auto* window = new TFormStudy(nullptr, createNewPatientStudy(database, "Ana", "", "20260316103000"), reviewPanes());
    window->resize(1280, 700);
    window->show();
    for (auto _ : state) {
        window->showView("tables");
        benchmark::DoNotOptimize(window->grab());
        window->hideView("tables");
        benchmark::DoNotOptimize(window->grab());
    }
    window->close();
    delete window;
    ergoDatabase = nullptr;
}
BENCHMARK(BM_ViewSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return runOffscreenBenchmarks(argc, argv);
}
