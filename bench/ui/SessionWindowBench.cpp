// The live session window, offscreen at a chosen screen size, over a study
// of the database and a synthetic 13-lead ECG played to the real driver
// thread (one core). Budgets: opening the window (construction with the
// monitoring manager started, through the first paint at 1920 x 1080)
// 250 ms; one block's handling (both monitors redrawn, 13 leads each over
// 5 s, display filters on) 5 ms per 0.1-s block; applyFilters (path rebuilt,
// monitors reattached and redrawn) 20 ms; saving the window's settings
// (one replacement of the registry file, with its fsync) 20 ms; "Aplicar"
// of the screen configuration with both monitors laid out and redrawn 30 ms;
// one rebuild of the averaged-beat grid (13 cells at 1920 x 1080) 10 ms. While recording: one block with
// "Cursores" shown 5 ms, one beat over an hour of trends 8 ms, the window's part of a stage change 20 ms.
// BM_LiveCpuShare200Bpm: the share of a core the window takes while recording in real time (budget 10 %).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "BenchFolder.h"
#include "OffscreenBenchMain.h"
#include "display-preview/NewPatientStudy.h"
#include "displays/SignalMonitorDisplay.h"
#include "ecgsynth/EcgSynthesizer.h"
#include "platform/qt/QtMainThread.h"
#include "session/ErgoManager.h"
#include "signal/beats/Beat.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/results/Trend.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "support/ScriptedSource.h"
#include "ui/common/PaintBox.h"
#include "ui/common/WidgetTranslation.h"
#include "ui/session/FormSession.h"
#include "ui/session/SessionAveragesPanel.h"
#include "ui/session/SessionConfig.h"
#include "ui/session/SessionMonitorsPanel.h"

namespace {

constexpr int kStep = 100;  // samples per block: 0.1 s

const ScriptedSource::Recording& recording()
{
    static const ScriptedSource::Recording leads = [] {
        ecgsynth::SynthOptions options;
        options.course = ecgsynth::RateCourse::constant(120, 30);
        options.muscle = {5, 10};
        return ScriptedSource::fromInterleaved(ecgsynth::EcgSynthesizer::synthesize(options).leads);
    }();
    return leads;
}

TErgoProtocol protocol()
{
    TErgoProtocol p;
    p.setName("Bruce");
    for (int i = 0; i < 2; ++i) {
        TErgoProtocolStage stage;
        stage.setPhase(i == 0 ? TErgoProtocolStage::REST : TErgoProtocolStage::EXERCISE);
        stage.setDuration(600);
        p.insertStage(i) = stage;
    }
    return p;
}

// The database over a temporary folder, the Qt main thread, and a study per window.
struct Setting {
    Setting()
    {
        useBenchFolder(folder);
        SettingsStore().writeConfig("adquisition/source", "demo1000");
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
        setMainThread(&mainThread);
    }
    QTemporaryDir folder;
    QtMainThread mainThread;
    std::unique_ptr<TVclErgoDatabase> database;
};

Setting& setting()
{
    static Setting s;
    return s;
}

// A window at the screen size whose monitors hold seconds of ECG, held there; the display filters on.
struct LiveWindow {
    // played over and over up to length samples when given (see ScriptedSource).
    LiveWindow(QSize screen, int heldAt, const ScriptedSource::Recording& played = recording(), int length = 0)
        : source(played, kStep, length),
          study(createNewPatientStudy(*setting().database, "Ana", "Paz", "20261213090000"))
    {
        source.holdAt(heldAt);
        window = std::make_unique<TFormSession>(nullptr, &source, study, protocol(), nullptr,
                                                SessionWindows{nullptr, [screen] { return screen; }});
        window->show();
        for (const char* name : {"checkFilterLineNotch", "checkFilterLowPass", "checkFilterBaseline"})
            window->findChild<QToolButton*>(name)->click();
        source.runUntilWaiting();
        window->grab();
    }
    ~LiveWindow()
    {
        window = nullptr;
        setting().database->closeStudy(study);
    }
    ScriptedSource source;
    TErgoStudy* study;
    std::unique_ptr<TFormSession> window;
};

void BM_OpenToFirstPaint(benchmark::State& state)
{
    setting();
    const QSize screen(1920, 1080);
    double construction = 0;
    double paint = 0;
    for (auto _ : state) {
        ScriptedSource source(recording(), kStep);
        source.holdAt(1000);
        TErgoStudy* study = createNewPatientStudy(*setting().database, "Ana", "Paz", "20261213090000");
        const auto start = std::chrono::steady_clock::now();
        {
            TFormSession window(nullptr, &source, study, protocol(), nullptr,
                                SessionWindows{nullptr, [screen] { return screen; }});
            const auto built = std::chrono::steady_clock::now();
            window.show();
            benchmark::DoNotOptimize(window.grab());
            const auto painted = std::chrono::steady_clock::now();
            construction += std::chrono::duration<double, std::milli>(built - start).count();
            paint += std::chrono::duration<double, std::milli>(painted - built).count();
            state.PauseTiming();
        }
        setting().database->closeStudy(study);
        state.ResumeTiming();
    }
    state.counters["construction_ms"] = construction / state.iterations();
    state.counters["first_paint_ms"] = paint / state.iterations();
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

// The translation walk over the whole built window.
void BM_TranslationWalk(benchmark::State& state)
{
    LiveWindow live({1920, 1080}, 1000);
    for (auto _ : state)
        retranslateWidgets(live.window.get());
}
BENCHMARK(BM_TranslationWalk)->Unit(benchmark::kMillisecond);

// One block's handling by the window, as the manager's newData calls it, with the paints it causes.
void BM_NewDataBlock(benchmark::State& state)
{
    LiveWindow live({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))}, 10000);
    live.window->resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        live.window->newData();
        // The paints the block asked for (the monitors' update, the icon), as the event loop runs them.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_NewDataBlock)->Args({1920, 1080})->Args({1280, 1024})->Unit(benchmark::kMillisecond);

void BM_ApplyFilters(benchmark::State& state)
{
    LiveWindow live({1920, 1080}, 10000);
    live.window->resize(1920, 1080);
    auto* monitors = live.window->findChild<SessionMonitorsPanel*>();
    for (auto _ : state) {
        monitors->applyFilters();
        live.window->newData();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ApplyFilters)->Unit(benchmark::kMillisecond);

void BM_SaveSettings(benchmark::State& state)
{
    LiveWindow live({1920, 1080}, 1000);
    for (auto _ : state)
        live.window->saveSettings();
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond);

// "Aplicar" of the open dialog, then what the window does when it closes: both monitors laid out and redrawn.
void BM_ApplyScreenConfiguration(benchmark::State& state)
{
    LiveWindow live({1920, 1080}, 10000);
    live.window->resize(1920, 1080);
    auto* first = live.window->findChild<TSignalMonitorDisplay*>("ecgDisplay1");
    auto* second = live.window->findChild<TSignalMonitorDisplay*>("ecgDisplay2");
    auto* monitors = live.window->findChild<SessionMonitorsPanel*>();
    for (auto _ : state) {
        state.PauseTiming();
        TSessionConfig dialog(live.window.get(), second, first, live.window->getManager());
        dialog.show();
        auto* apply = dialog.findChild<QPushButton*>("Button1");
        state.ResumeTiming();
        apply->click();
        monitors->layoutMonitors();
        live.window->newData();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ApplyScreenConfiguration)->Unit(benchmark::kMillisecond);

void BM_AverageGridRebuild(benchmark::State& state)
{
    setting().database->writeConfigFlag("show/CM5", true);
    LiveWindow live({1920, 1080}, 10000);
    live.window->findChild<PaintBox*>("pbAverageBeatGrid")->resize(1920, 1080);
    auto* averages = live.window->findChild<SessionAveragesPanel*>();
    double seconds = 0;
    for (auto _ : state)
        averages->drawAverageGrid(seconds += 6);
    setting().database->writeConfigFlag("show/CM5", false);
}
BENCHMARK(BM_AverageGridRebuild)->Unit(benchmark::kMillisecond);

// A window recording a test: "Iniciar" pressed and the recording played until the protocol runs, then held.
struct RecordingWindow : LiveWindow {
    explicit RecordingWindow(QSize screen, const ScriptedSource::Recording& played = recording(), int length = 0)
        : LiveWindow(screen, 1000, played, length)
    {
        window->resize(screen);
        window->findChild<QPushButton*>("btStart")->click();
        for (int held = 2000; !window->getManager()->isRecording() && held < 30000; held += 1000) {
            source.holdAt(held);
            source.runUntilWaiting();
        }
        // A few seconds of test, so that the stage has run and the rate is measured.
        source.holdAt(source.position() + 5000);
        source.runUntilWaiting();
    }
};

// One block's handling while recording, with "Cursores" shown (so the ST list is updated).
void BM_NewDataRecordingWithCursors(benchmark::State& state)
{
    RecordingWindow live({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    auto* pages = live.window->findChild<QTabWidget*>("PageControl1");
    pages->setCurrentWidget(live.window->findChild<QWidget*>("tsAverage"));
    for (auto _ : state) {
        live.window->newData();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_NewDataRecordingWithCursors)->Args({1920, 1080})->Args({1280, 1024})->Unit(benchmark::kMillisecond);

// One beat's handling with the trends page shown over 60 minutes of trend points: the strip, six trends, the large
// averaged beat, the heart-rate chart and the gauges.
void BM_NewBeatOverAnHourOfTrends(benchmark::State& state)
{
    RecordingWindow live({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    TErgoResultSet& results = *live.study->getResultSet();
    for (int second = 10; second < 3600; ++second) {
        const double t = second;
        results.bpmTrend().add(t, 100 + second % 60);
        results.metsTrend().add(t, 5);
        if (second % 180 == 0)
            for (TTrend* trend : {&results.sysBpTrend(), &results.diaBpTrend(), &results.dpTrend()})
                trend->add(t, trend == &results.dpTrend() ? 15000 : 120);
        for (int lead = 0; lead < live.study->getSignal()->getChannelCount(); ++lead) {
            results.stLevelTrend(lead).add(t, -0.1 * (second % 20));
            results.stSlopeTrend(lead).add(t, 1);
        }
    }
    TBeat beat;
    live.study->getBeatList()->getBeat(live.study->getBeatList()->getCount() - 1, beat);
    for (auto _ : state) {
        live.window->newBeat(beat);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_NewBeatOverAnHourOfTrends)->Args({1920, 1080})->Args({1280, 1024})->Unit(benchmark::kMillisecond);

// The window's part of a stage change: no print (the protocol prints nothing) and no save (the manager's own).
void BM_StageChange(benchmark::State& state)
{
    RecordingWindow live({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    for (auto _ : state) {
        live.window->stageChange();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StageChange)->Args({1920, 1080})->Args({1280, 1024})->Unit(benchmark::kMillisecond);

// 30 s at 200 bpm, played over and over.
const ScriptedSource::Recording& recordingAt200Bpm()
{
    static const ScriptedSource::Recording leads = [] {
        ecgsynth::SynthOptions options;
        options.course = ecgsynth::RateCourse::constant(200, 30);
        options.muscle = {5, 10};
        return ScriptedSource::fromInterleaved(ecgsynth::EcgSynthesizer::synthesize(options).leads);
    }();
    return leads;
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The share of one core the live window takes while it records a test at 200
// bpm in real time, at 1920 x 1080 with both monitors, the strip and the
// trends page shown: the recording is let through to the driver thread 0.1 s
// at a time by a timer, as the acquisition unit sends it, and the event loop
// runs for 20 s. Counters: main_thread_pct (the window, the manager's
// processing and the study's writes, all on the main thread) and
// process_pct (with the driver thread), in percent of one core (budget 10 %
// for the window); signal_s, the seconds of signal the window took meanwhile.
void BM_LiveCpuShare200Bpm(benchmark::State& state)
{
    constexpr int kPlayedMs = 20000;
    RecordingWindow live({1920, 1080}, recordingAt200Bpm(), 3600 * 1000);
    auto* pages = live.window->findChild<QTabWidget*>("PageControl1");
    pages->setCurrentWidget(live.window->findChild<QWidget*>("tabSheetTrends"));
    const bool allShown = live.window->findChild<TSignalMonitorDisplay*>("ecgDisplay1")->isVisible() &&
                          live.window->findChild<TSignalMonitorDisplay*>("ecgDisplay2")->isVisible() &&
                          live.window->findChild<QWidget*>("Panel1")->isVisible() &&
                          live.window->findChild<QWidget*>("tabSheetTrends")->isVisible();
    if (!allShown) state.SkipWithError("the monitors, the strip or the trends are not shown");
    for (auto _ : state) {
        int held = live.source.position();
        const int start = held;
        QTimer unit;
        QObject::connect(&unit, &QTimer::timeout, [&] { live.source.holdAt(held += kStep); });
        unit.start(kStep);
        QEventLoop loop;
        QTimer::singleShot(kPlayedMs, &loop, &QEventLoop::quit);
        const double mainStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto wallStart = std::chrono::steady_clock::now();
        loop.exec();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.counters["main_thread_pct"] = 100 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainStart) / wall;
        state.counters["process_pct"] = 100 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / wall;
        state.counters["signal_s"] = (live.source.position() - start) / 1000.0;
        unit.stop();
    }
}
BENCHMARK(BM_LiveCpuShare200Bpm)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    const int status = runOffscreenBenchmarks(argc, argv);
    setMainThread(nullptr);
    ergoDatabase = nullptr;
    return status;
}
